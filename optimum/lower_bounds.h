#pragma once

// Inside optimum/: floors of each function's least cost that hold under
// every encoding, for the branch and bound to raise its partial bounds to.

#include <cstdint>
#include <vector>

#include "logic/cube.h"
#include "optimum/machine_functions.h"

namespace ormelo::detail {

class CostFloors {
 public:
  // No floor (all zero) where the machine is too large to work them out.
  explicit CostFloors(const MachineFunctions& functions);

  // Per function, in MachineFunctions order: a cost no cover of it under
  // any encoding goes below, literals and products each.
  const std::vector<SopCost>& PerFunction() const { return floors_; }
  // Steps of work the floors took, the same on every run.
  int64_t Work() const { return work_; }
  // Raises each part to its function's floor; their sum.
  SopCost Raise(std::vector<SopCost>& parts) const;

 private:
  std::vector<SopCost> floors_;
  int64_t work_ = 0;
};

}  // namespace ormelo::detail
