// ormelo-solve: the encoding search from the command line, for scripts and
// batch runs.

#include <iostream>
#include <string>
#include <vector>

#include "cli/solve.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  // The same bytes as on every other system: no CR before each LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return ormelo::RunSolve(args, std::cout, std::cerr);
}
