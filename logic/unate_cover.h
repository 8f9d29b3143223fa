#pragma once

// Weighted unate covering by branch and bound: choose columns of least total
// weight so that every required row is covered. Shared by the exact
// minimisers; not part of the public interface.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ormelo::detail {

class UnateCover {
 public:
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
  // A bound on the least weight from the reductions and disjoint rows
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
  std::vector<uint64_t> rowScratch_, used_, greedyRows_;
  std::vector<int32_t> counts_, order_, rowList_, rowCounts_, partial_, best_;
  int32_t branchRow_ = -1;
  int64_t bestCost_ = 0, nodes_ = 0, budget_ = 0;
  bool outOfBudget_ = false;
};

}  // namespace ormelo::detail
