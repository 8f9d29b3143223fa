/*
 * Shows message boxes through a replaceable hook: ShowException fills in a request and passes it
 * to ShowMessage, which calls the installed hook or, when that is empty, the default modal box.
 */
#include "app/message_box.h"

#include <QWidget>
#include <exception>
#include <utility>

namespace ormelo::app {
namespace {

// A function-local static is built on first use, so setting the hook does not depend on
// initialization order.
MessageHook& Hook() {
  static MessageHook hook;
  return hook;
}

void DefaultBox(const MessageRequest& request, QWidget* parent) {
  QMessageBox box(request.icon, request.caption, request.text, request.buttons, parent);
  box.exec();
}

}  // namespace

MessageHook SetMessageHook(MessageHook hook) { return std::exchange(Hook(), std::move(hook)); }

void ShowMessage(const MessageRequest& request, QWidget* parent) {
  if (Hook()) {
    Hook()(request, parent);
  } else {
    DefaultBox(request, parent);
  }
}

void ShowException(const char* message, QWidget* parent) {
  // Showing the box must not throw out of a handler's edge itself.
  try {
    MessageRequest request;
    request.text = message ? QString::fromLocal8Bit(message) : QString();
    request.caption = QStringLiteral("Ormelo");
    request.icon = QMessageBox::Critical;
    request.buttons = QMessageBox::Ok;
    ShowMessage(request, parent);
  } catch (...) {
  }
}

}  // namespace ormelo::app
