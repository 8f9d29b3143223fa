#include <QApplication>
#include <exception>

#include "app/main_form.h"
#include "app/message_box.h"

namespace {

// Last line of defence: an exception thrown by any event handler is shown
// and the event loop goes on.
class Application final : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    bool handled = false;
    ormelo::app::Guarded(nullptr, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // The window takes no command line: the toolkit sees the program name only.
  static char fallbackName[] = "ormelo";
  static int qtArgc = 1;
  static char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};

  try {
    Application app(qtArgc, qtArgv);
    ormelo::app::Guarded(nullptr, [] {
      ormelo::app::TMainForm form;
      form.show();
      Application::exec();
    });
  } catch (...) {
    // Without an application object there is nothing to show it with.
  }
  return 0;
}
