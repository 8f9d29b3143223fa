#include "app/startup.h"

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace ormelo::app {
namespace {

// The plugin name of one entry of QT_QPA_PLATFORM ("xcb:option=..." -> "xcb").
std::string_view PluginName(std::string_view entry) {
  const size_t colon = entry.find(':');
  return colon == std::string_view::npos ? entry : entry.substr(0, colon);
}

struct HeldMessage {
  QtMsgType type;
  QString text;
};

QtMessageHandler g_previous = nullptr;
std::vector<HeldMessage>* g_held = nullptr;

void HoldMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type != QtFatalMsg) {
    g_held->push_back({type, text});
    return;
  }
  // The first warning names the cause ("could not connect to display :1");
  // the fatal text after it is Qt's advice to reinstall.
  QString cause = text;
  for (const HeldMessage& held : *g_held) {
    if (held.type == QtWarningMsg || held.type == QtCriticalMsg) {
      cause = held.text;
      break;
    }
  }
  cause = cause.section(QLatin1Char('\n'), 0, 0).trimmed();
  std::fprintf(stderr, "ormelo: cannot open the window: %s\n", cause.toLocal8Bit().constData());
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

void BeginQtStartup() {
  if (g_held) return;
  g_held = new std::vector<HeldMessage>();
  g_previous = qInstallMessageHandler(HoldMessage);
}

void EndQtStartup() {
  if (!g_held) return;
  qInstallMessageHandler(g_previous);
  std::vector<HeldMessage> held = std::move(*g_held);
  delete g_held;
  g_held = nullptr;
  const QMessageLogContext context;
  for (const HeldMessage& message : held) {
    if (g_previous) {
      g_previous(message.type, context, message.text);
    } else {
      std::fprintf(stderr, "%s\n", message.text.toLocal8Bit().constData());
    }
  }
}

std::string ProcessEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string MissingDisplay(const EnvLookup& env) {
  const bool x11 = !env("DISPLAY").empty();
  const std::string platform = env("QT_QPA_PLATFORM");
  if (!platform.empty()) {
    // Qt tries the entries of a list in turn. Only the X11 plugin is known
    // here to need a variable; any other plugin is left to find its own way.
    std::string_view rest = platform;
    while (!rest.empty()) {
      const size_t semicolon = rest.find(';');
      const std::string_view entry = rest.substr(0, semicolon);
      if (!entry.empty() && (PluginName(entry) != "xcb" || x11)) return {};
      if (semicolon == std::string_view::npos) break;
      rest.remove_prefix(semicolon + 1);
    }
    return "ormelo: cannot open the window: QT_QPA_PLATFORM is \"" + platform +
           "\" but DISPLAY is not set";
  }
#if defined(__unix__) && !defined(__APPLE__)
  // Qt's default here is X11, or Wayland in a Wayland session.
  if (!x11 && env("WAYLAND_DISPLAY").empty()) {
    return "ormelo: cannot open the window: no display (neither DISPLAY nor WAYLAND_DISPLAY is "
           "set)";
  }
#endif
  return {};
}

}  // namespace ormelo::app
