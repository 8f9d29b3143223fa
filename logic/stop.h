#pragma once

// A long minimisation asked to stop. The caller puts a check in place for
// its own thread with StopScope; the loops that can run long (complements,
// tautology checks, the heuristic minimiser) pass StopPoint, which throws
// MinimisationStopped once the check says so. Without a scope nothing
// stops.

#include <functional>

namespace ormelo {

struct MinimisationStopped {};

class StopScope {
 public:
  explicit StopScope(const std::function<bool()>& check);
  ~StopScope();
  StopScope(const StopScope&) = delete;
  StopScope& operator=(const StopScope&) = delete;

 private:
  const std::function<bool()>* outer_;
};

// Asks the check every so many calls, so it costs next to nothing.
void StopPoint();

}  // namespace ormelo
