#pragma once

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "run/best_encoding.h"
#include "run/run.h"

namespace ormelo {

inline constexpr int kExitSearched = 0;       // every machine was searched
inline constexpr int kExitRefused = 1;        // a table was refused
inline constexpr int kExitUsage = 2;          // usage, file, read or write error
inline constexpr int kExitInternal = 3;       // the optimum failed its own check
inline constexpr int kExitInterrupted = 130;  // Ctrl-C: the best so far was printed

// What the program around a run gives it besides its streams.
struct SolveEnvironment {
  // Set by Ctrl-C: the search stops as at its time limit.
  const std::atomic<bool>* stop = nullptr;
  // Standard error is a terminal: a long search shows its progress there.
  bool errIsTerminal = false;
  // --minimise-states; what it returns is checked before it is used.
  StateMinimiser minimiseStates = &MinimiseStates;
};

// The whole of ormelo-solve: args without the program name; standard input
// is read for "-". Returns the exit status. The finder is a parameter so
// that a failing self-check can be shown to print nothing.
int RunSolve(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             OptimumFinder findOptimum = &BestEncoding, const SolveEnvironment& environment = {});

}  // namespace ormelo
