#pragma once

// Weighted unate covering by branch and bound: choose columns of least total
// weight so that every required row is covered. Shared by the exact
// minimisers; not part of the public interface.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ormelo::detail {

// Bits set. Portable builds have no popcount instruction and std::popcount
// becomes a library call; this inline form is faster there.
inline int32_t Popcount(uint64_t x) {
#if defined(__POPCNT__)
  return __builtin_popcountll(x);
#else
  x = x - ((x >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int32_t>((x * 0x0101010101010101u) >> 56);
#endif
}

class UnateCover {
 public:
  static constexpr int64_t kMaxMatrixWords = int64_t{1} << 23;

  // Room for `rows` row slots and `columns` columns, every column empty and
  // no row required.
  void Reset(int32_t rows, int32_t columns);
  int32_t RowWords() const { return rowWords_; }
  // The rows column c covers, a bitset of RowWords() words.
  uint64_t* Column(int32_t c) { return &colRows_[static_cast<size_t>(c) * rowWords_]; }
  void SetWeight(int32_t c, int64_t weight) { weight_[static_cast<size_t>(c)] = weight; }
  // The rows to cover, a bitset of RowWords() words.
  uint64_t* Required() { return required_.data(); }

  // The least total weight and its columns (ascending). Both calls may
  // renumber rows, so the columns must be set again before the next one. False when the
  // rows cannot be covered or the budget of search nodes ran out first.
  bool Solve(int64_t nodeBudget, int64_t* cost, std::vector<int32_t>* chosen);
  // A bound on the least weight from the reductions and the dual bound
  // alone; INT64_MAX when the rows cannot be covered.
  int64_t LowerBound();

 private:
  struct Frame {
    std::vector<uint64_t> uncovered;  // row words
    std::vector<uint64_t> allowed;    // column words
    std::vector<int32_t> branch;      // the columns tried here
  };
  bool Reduce(Frame& f, int64_t& cost);
  int64_t DualBound(const Frame& f);
  void Search(int32_t depth, int64_t cost);
  void Greedy(const Frame& f, int64_t cost);
  bool Start(int64_t budget);
  void BuildRowColumns();
  void CompactRows();
  struct RowHash {
    uint64_t a = 0, b = 0;
  };
  std::vector<RowHash> hashes_;
  std::vector<int32_t> newIndex_;
  std::vector<uint64_t> compact_;
  Frame& FrameAt(int32_t depth);

  int32_t rows_ = 0, columns_ = 0, rowWords_ = 0, colWords_ = 0;
  std::vector<uint64_t> colRows_;  // columns_ x rowWords_
  std::vector<uint64_t> rowCols_;  // rows_ x colWords_
  std::vector<int64_t> weight_, slack_;
  std::vector<uint64_t> required_;
  std::vector<Frame> frames_;
  std::vector<uint64_t> scratch_;  // columns_ x rowWords_: columns restricted to uncovered rows
  std::vector<uint64_t> common_, greedyRows_;
  std::vector<int32_t> rowCountBySlot_;
  std::vector<int32_t> counts_, order_, rowList_, rowCounts_, partial_, best_;
  int32_t branchRow_ = -1;
  int64_t bestCost_ = 0, nodes_ = 0, budget_ = 0;
  bool outOfBudget_ = false;
};

}  // namespace ormelo::detail
