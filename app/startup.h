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

// While the application object is being built, Qt's messages are held
// back: a platform plugin that finds no display it can reach (DISPLAY set,
// no server answering) warns and then ends the program with Qt's abort.
// Held back, that becomes one line on stderr and exit status 1; once the
// object is built, the held messages go on to the usual handler.
void BeginQtStartup();
void EndQtStartup();

// What the application object is built with: no arguments, not even the
// program's own name. Qt shows an empty window title as the program name;
// a program without one keeps the message box caption empty. The window
// takes no command line anyway.
struct QtArguments {
  int argc = 0;
  char* argv[1] = {nullptr};
};

}  // namespace ormelo::app
