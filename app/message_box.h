#pragma once

#include <QMessageBox>
#include <QString>
#include <exception>
#include <functional>

class QWidget;

namespace ormelo::app {

// The one modal message box of the program. Tests replace the hook so that
// nothing blocks; the default shows a QMessageBox and returns when it closes.
struct MessageRequest {
  QString text;
  QString caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

using MessageHook = std::function<void(const MessageRequest&, QWidget* parent)>;

// Returns the hook that was installed before; an empty hook restores the
// default box.
MessageHook SetMessageHook(MessageHook hook);

void ShowMessage(const MessageRequest& request, QWidget* parent);

// What an exception that reached an event handler's edge looks like to the
// user. A null message stands for an exception of unknown type.
void ShowException(const char* message, QWidget* parent);

// Runs body and shows whatever it throws.
template <typename Body>
void Guarded(QWidget* parent, Body&& body) noexcept {
  try {
    body();
  } catch (const std::exception& e) {
    ShowException(e.what(), parent);
  } catch (...) {
    ShowException(nullptr, parent);
  }
}

}  // namespace ormelo::app
