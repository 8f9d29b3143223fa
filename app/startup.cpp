#include "app/startup.h"

#include <cstdlib>
#include <string_view>

namespace ormelo::app {
namespace {

// The plugin name of one entry of QT_QPA_PLATFORM ("xcb:option=..." -> "xcb").
std::string_view PluginName(std::string_view entry) {
  const size_t colon = entry.find(':');
  return colon == std::string_view::npos ? entry : entry.substr(0, colon);
}

}  // namespace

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
    return "ormelo: cannot open the window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  }
#endif
  return {};
}

}  // namespace ormelo::app
