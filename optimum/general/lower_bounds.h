#pragma once

// Inside optimum/: floors of each function's least cost that hold under
// every encoding, for the branch and bound to raise its partial bounds to.

#include <cstdint>
#include <functional>
#include <vector>

#include "logic/cube.h"
#include "optimum/general/machine_functions.h"

namespace ormelo::detail {

// How far the floors go: the inputs they read (the others held at one
// value), and the simple operations the next-state floors may take, which
// hold more inputs where they would take more.
struct FloorLimits {
  int32_t inputs = 12;
  int64_t nextStateOperations = int64_t{1} << 30;
};

class CostFloors {
 public:
  // No floor (all zero) where the machine is too large to work them out.
  // `order`: the states in the order they get codes (empty: by index).
  // The floors use `threads`; once stopped, those not worked out are zero.
  CostFloors(const MachineFunctions& functions, const std::vector<int32_t>& order, int32_t threads,
             const std::function<bool()>& stopped = {}, FloorLimits limits = {});

  // Per function, in MachineFunctions order: a cost no cover of it under
  // any encoding goes below, literals and products each.
  const std::vector<SopCost>& PerFunction() const { return floors_; }
  // Steps of work the floors took, the same on every run: their simple
  // operations, scaled to the search's steps.
  int64_t Work() const { return (work_ + kOperationsPerStep - 1) / kOperationsPerStep; }
  // The next-state functions together cost no less.
  SopCost NextStateFloor() const { return joint_; }
  // Raises each part to its function's floor, for a next-state function
  // the least over the sets its bit may still get once the first `depth`
  // states of the order have codes; their sum, with the next-state
  // functions' raised to their joint floor.
  SopCost Raise(const std::vector<uint32_t>& codes, int32_t depth,
                std::vector<SopCost>& parts) const;

 private:
  void NextStateFloors(const MachineFunctions& functions, int32_t threads,
                       const std::function<bool()>& stopped, const FloorLimits& limits);

  static constexpr int64_t kOperationsPerStep = 32;

  std::vector<SopCost> floors_;
  SopCost joint_;
  int32_t nextStateCount_ = 0;
  int32_t bits_ = 0;
  bool jk_ = false;
  std::vector<int32_t> order_;
  // Per J or K (one for D and T), per depth d from 2^d - 1 on, per pattern
  // of which of the first d states hold the bit: the least floor of the
  // sets that agree.
  std::vector<std::vector<SopCost>> byDepth_;
  int64_t work_ = 0;  // operations
};

}  // namespace ormelo::detail
