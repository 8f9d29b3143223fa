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

// A set of up to 64 states, bit s for state s.
using StateSet = uint64_t;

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
  // functions' raised to their joint floor. With `work`, an output's part
  // also to its floor under those codes, and work grows by the steps that
  // took.
  SopCost Raise(const std::vector<uint32_t>& codes, int32_t depth, std::vector<SopCost>& parts,
                int64_t* work = nullptr) const;
  // An output's floor of literals under partial codes (kNoCode: none yet);
  // operations grows by the simple operations it took.
  int32_t OutputFloor(int32_t function, const std::vector<uint32_t>& codes,
                      int64_t& operations) const;

  // What an output's floor under partial codes reads: its implicants, and
  // its on points (fewest implicants first) with those that hold each.
  struct OutputModel {
    std::vector<StateSet> states;  // per implicant, the states it allows
    std::vector<int32_t> literals;
    std::vector<int32_t> pointState;
    std::vector<uint32_t> start, holding;
  };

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
  // Per output, where kept (empty: none); the code faces, largest first,
  // as masks of their codes with their literals.
  std::vector<OutputModel> outputModels_;
  std::vector<std::pair<uint32_t, int32_t>> faces_;
  // Up to 4 bits, per set of barred codes, the largest faces that avoid
  // them (indices into faces_).
  std::vector<uint32_t> avoidStart_;
  std::vector<uint8_t> avoiding_;
  // Per face, the faces inside it (itself first), largest first.
  std::vector<uint32_t> insideStart_;
  std::vector<uint8_t> inside_;
  int64_t work_ = 0;  // operations
};

}  // namespace ormelo::detail
