// ormelo-solve: the encoding search from the command line, for scripts and
// batch runs.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/solve.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#else
#include <unistd.h>
#endif

namespace {

std::atomic<bool> interrupted{false};
std::atomic<int> signalled{0};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

// The first Ctrl-C (or SIGTERM) stops the search and lets the best so far
// be printed; a second one ends the program at once.
extern "C" void OnInterrupt(int signal) {
  signalled.store(signal);
  interrupted.store(true);
  std::signal(signal, SIG_DFL);
}

bool ErrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The same bytes as on every other system: no CR before each LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // A run started with Ctrl-C ignored (in the background, under nohup)
  // keeps ignoring it.
  if (std::signal(SIGINT, OnInterrupt) == SIG_IGN) std::signal(SIGINT, SIG_IGN);
  if (std::signal(SIGTERM, OnInterrupt) == SIG_IGN) std::signal(SIGTERM, SIG_IGN);
  ormelo::SolveEnvironment environment;
  environment.stop = &interrupted;
  environment.errIsTerminal = ErrIsTerminal();
  const int status =
      ormelo::RunSolve(args, std::cout, std::cerr, &ormelo::BestEncoding, environment);
  // Stopped by SIGTERM: the status a shell gives a program that signal ends.
  if (status == ormelo::kExitInterrupted && signalled.load() == SIGTERM) return 128 + SIGTERM;
  return status;
}
