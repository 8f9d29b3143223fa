#pragma once

#include <functional>
#include <string>

namespace ormelo::app {

// Reads one environment variable; an unset variable reads as empty.
using EnvLookup = std::function<std::string(const char* name)>;

std::string ProcessEnv(const char* name);

// Why no window can be opened here, or empty when a display is there to open
// it on. Looked at before the application object exists, because Qt aborts
// the program when its platform plugin finds no display.
std::string MissingDisplay(const EnvLookup& env = ProcessEnv);

// What the application object is built with: no arguments, not even the
// program's own name. Qt shows an empty window title as the program name;
// a program without one keeps the message box caption empty. The window
// takes no command line anyway.
struct QtArguments {
  int argc = 0;
  char* argv[1] = {nullptr};
};

}  // namespace ormelo::app
