#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "optimum/optimum.h"
#include "run/run.h"

namespace ormelo {

inline constexpr int kExitSearched = 0;  // every machine was searched
inline constexpr int kExitRefused = 1;   // a table was refused
inline constexpr int kExitUsage = 2;     // usage, file, read or write error
inline constexpr int kExitInternal = 3;  // the optimum failed its own check

// The whole of ormelo-solve: args without the program name; standard input
// is read for "-". Returns the exit status. The finder is a parameter so
// that a failing self-check can be shown to print nothing.
int RunSolve(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             OptimumFinder findOptimum = &FindOptimum);

}  // namespace ormelo
