#include <QApplication>
#include <cstdio>
#include <exception>
#include <string>

#include "app/main_form.h"
#include "app/message_box.h"
#include "app/startup.h"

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

// Qt's Windows entry point passes the command line, which the window does not take.
int main(int, char**) {
  // Without a display there is nothing to show an error in; a zero status
  // would report the failure as success.
  const std::string missing = ormelo::app::MissingDisplay();
  if (!missing.empty()) {
    std::fprintf(stderr, "%s\n", missing.c_str());
    return 1;
  }

  static ormelo::app::QtArguments args;
  try {
    ormelo::app::BeginQtStartup();
    Application app(args.argc, args.argv);
    ormelo::app::EndQtStartup();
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
