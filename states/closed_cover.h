#pragma once

// Inside states/: the fewest classes of compatible states that hold the
// start and are closed (what each class implies under each atom lies in
// one class), by a branch and bound.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "states/state_minimisation.h"
#include "states/state_table.h"

namespace ormelo::states {

struct CoverLimits {
  int64_t work = 0;  // units the search may spend
  std::optional<std::chrono::steady_clock::time_point> deadline;
  const std::atomic<bool>* stop = nullptr;
  int32_t threads = 0;  // 0: every core
  std::function<void(const StateMinimisationProgress&)> progress;
};

struct CoverSearch {
  // The fewest-class covers found, each its classes in increasing order.
  std::vector<std::vector<StateSet>> covers;
  // The first this many have the least size; any after, one class more.
  int32_t fewest = 1;
  int32_t lowerBound = 0;
  bool proven = false;
  bool cut = false;
  int64_t work = 0;
};

// compatible[s]: the states compatible with s, s among them. Up to
// Up to alternatives covers of the least size found, then, where that size
// plus one is at most largerUpTo, up to as many of one class more.
CoverSearch FindClosedCovers(const StateTable& table, const std::vector<StateSet>& compatible,
                             int32_t alternatives, int32_t largerUpTo, const CoverLimits& limits);

}  // namespace ormelo::states
