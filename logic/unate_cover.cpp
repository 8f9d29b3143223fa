/*
 * Finds a least-weight set of columns covering every required row, by depth-first search over bit
 * matrices. The caller fills columns, weights and required rows after Reset; Start then merges
 * equal rows, builds the row-major copy and opens the root frame. Each node of Search shrinks its
 * frame with Reduce, prunes with DualBound and branches on the columns of one row, while partial_
 * holds the columns taken on the current path and best_ the cheapest cover so far. Vectors such as
 * order_, common_ and rowList_ are scratch shared by several methods, so their content does not
 * survive a call from one to another.
 */
#include "logic/unate_cover.h"

#include <algorithm>
#include <bit>
#include <climits>

namespace ormelo::detail {

namespace {

// Rounds up: 64 bits take one word, 65 take two.
int32_t Words(int32_t bits) { return (bits + 63) / 64; }

bool IsEmpty(const uint64_t* a, int32_t words) {
  for (int32_t k = 0; k < words; ++k)
    if (a[k] != 0) return false;
  return true;
}

int32_t Count(const uint64_t* a, int32_t words) {
  int32_t n = 0;
  for (int32_t k = 0; k < words; ++k) n += Popcount(a[k]);
  return n;
}

bool Test(const uint64_t* a, int32_t i) { return ((a[i >> 6] >> (i & 63)) & 1) != 0; }
void Clear(uint64_t* a, int32_t i) { a[i >> 6] &= ~(uint64_t{1} << (i & 63)); }

// Calls fn(index) for every set bit, reading each word once.
template <typename Fn>
void ForEachBit(const uint64_t* a, int32_t words, Fn fn) {
  // Each word is copied before it is walked, so fn may clear the bit it is given in the same
  // array, as Reduce does with the allowed columns.
  for (int32_t k = 0; k < words; ++k)
    for (uint64_t bits = a[k]; bits != 0; bits &= bits - 1) fn(k * 64 + std::countr_zero(bits));
}

}  // namespace

void UnateCover::Reset(int32_t rows, int32_t columns) {
  rows_ = rows;
  columns_ = columns;
  // At least one word even for no rows or no columns, so that Start can still write the last word
  // of the root's allowed set.
  rowWords_ = std::max(1, Words(rows));
  colWords_ = std::max(1, Words(columns));
  colRows_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rowWords_), 0);
  weight_.assign(static_cast<size_t>(columns_), 1);
  required_.assign(static_cast<size_t>(rowWords_), 0);
}

// Growing frames_ can move every frame, so a Frame reference taken before this call must be
// fetched again after it. The bitsets may hold values from an earlier visit; the caller overwrites
// both.
UnateCover::Frame& UnateCover::FrameAt(int32_t depth) {
  if (frames_.size() <= static_cast<size_t>(depth)) frames_.resize(static_cast<size_t>(depth) + 1);
  Frame& f = frames_[static_cast<size_t>(depth)];
  f.uncovered.resize(static_cast<size_t>(rowWords_));
  f.allowed.resize(static_cast<size_t>(colWords_));
  return f;
}

void UnateCover::CompactRows() {
  // Small matrices are left to row dominance.
  if (rows_ <= 256) return;
  // Rows covered by the same columns are one row to the search. They are
  // grouped by two independent hashes of their column sets.
  hashes_.assign(static_cast<size_t>(rows_), RowHash{});
  // Only required rows are hashed. Columns go in ascending order and are folded in as c + 1, so
  // rows with the same columns end with the same pair of hashes.
  for (int32_t c = 0; c < columns_; ++c) {
    const uint64_t* col = Column(c);
    const uint64_t key = static_cast<uint64_t>(c) + 1;
    for (int32_t k = 0; k < rowWords_; ++k)
      for (uint64_t bits = col[k] & required_[static_cast<size_t>(k)]; bits != 0;
           bits &= bits - 1) {
        RowHash& h = hashes_[static_cast<size_t>(k * 64 + std::countr_zero(bits))];
        h.a = (std::rotl(h.a, 7) ^ key) * 0x9E3779B97F4A7C15u;
        h.b = h.b * 0xC2B2AE3D27D4EB4Fu + (key ^ 0x165667B19E3779F9u);
      }
  }
  // Each group keeps its first row: a table open by the first hash finds
  // the group of a row, in one pass rather than a sort.
  size_t size = 1;
  while (size < 2 * static_cast<size_t>(rows_)) size *= 2;
  // The size is a power of two so that size - 1 works as a mask, and at least twice the rows so
  // that a probe always meets an empty slot: 300 rows give 1024 slots.
  order_.assign(size, -1);
  newIndex_.assign(static_cast<size_t>(rows_), -1);
  ForEachBit(required_.data(), rowWords_, [&](int32_t r) {
    const RowHash& h = hashes_[static_cast<size_t>(r)];
    for (size_t at = static_cast<size_t>((h.a * 0x9E3779B97F4A7C15u) >> 40) & (size - 1);;
         at = (at + 1) & (size - 1)) {
      const int32_t o = order_[at];
      if (o < 0) {
        order_[at] = r;
        // 0 only marks the row as kept; its final number comes from the pass below, which keeps
        // the rows in ascending order.
        newIndex_[static_cast<size_t>(r)] = 0;
        return;
      }
      const RowHash& g = hashes_[static_cast<size_t>(o)];
      if (g.a == h.a && g.b == h.b) return;
    }
  });
  int32_t kept = 0;
  for (int32_t r = 0; r < rows_; ++r)
    if (newIndex_[static_cast<size_t>(r)] == 0) newIndex_[static_cast<size_t>(r)] = kept++;
  // All slots are then required and distinct, so the matrix stands as it is.
  if (kept == rows_) return;
  const int32_t words = std::max(1, Words(kept));
  compact_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(words), 0);
  for (int32_t c = 0; c < columns_; ++c) {
    uint64_t* out = &compact_[static_cast<size_t>(c) * static_cast<size_t>(words)];
    ForEachBit(Column(c), rowWords_, [&](int32_t r) {
      const int32_t n = newIndex_[static_cast<size_t>(r)];
      // Rows that are not required, or that repeat an earlier one, still have -1 and vanish here.
      if (n >= 0) out[n >> 6] |= uint64_t{1} << (n & 63);
    });
  }
  // The old matrix goes to compact_, whose storage the next compaction can reuse. From here on row
  // numbers are the new ones, and every remaining row is required.
  colRows_.swap(compact_);
  rows_ = kept;
  rowWords_ = words;
  required_.assign(static_cast<size_t>(words), 0);
  for (int32_t r = 0; r < kept; ++r)
    required_[static_cast<size_t>(r >> 6)] |= uint64_t{1} << (r & 63);
}

// Transposes the matrix so that a row's columns can be read as one bitset. It must run after
// CompactRows, which changes the row numbers and the word count.
void UnateCover::BuildRowColumns() {
  rowCols_.assign(static_cast<size_t>(rows_) * static_cast<size_t>(colWords_), 0);
  for (int32_t c = 0; c < columns_; ++c)
    ForEachBit(Column(c), rowWords_, [&](int32_t r) {
      rowCols_[static_cast<size_t>(r) * static_cast<size_t>(colWords_) +
               static_cast<size_t>(c >> 6)] |= uint64_t{1} << (c & 63);
    });
  scratch_.resize(static_cast<size_t>(columns_) * static_cast<size_t>(rowWords_));
  counts_.resize(static_cast<size_t>(std::max(rows_, columns_)));
}

// Shrinks the frame until nothing changes, without losing the least cost of covering it. Forced
// columns are appended to partial_ and their weight added to cost, also when it then returns
// false, so the caller has to roll partial_ back. False means that some row has no column left or
// that the budget ran out; outOfBudget_ tells the two apart.
bool UnateCover::Reduce(Frame& f, int64_t& cost) {
  uint64_t* unc = f.uncovered.data();
  uint64_t* al = f.allowed.data();
  const size_t cw = static_cast<size_t>(colWords_);
  for (;;) {
    // Rows left with a single column force it.
    bool forced = false;
    for (int32_t k = 0; k < rowWords_; ++k) {
      uint64_t bits = unc[k];
      while (bits != 0) {
        const int32_t r = k * 64 + std::countr_zero(bits);
        bits &= bits - 1;
        const uint64_t* rc = &rowCols_[static_cast<size_t>(r) * cw];
        int32_t only = -1;
        bool many = false;
        for (int32_t w = 0; w < colWords_ && !many; ++w) {
          const uint64_t m = rc[w] & al[w];
          if (m == 0) continue;
          if (only >= 0 || (m & (m - 1)) != 0) many = true;
          only = w * 64 + std::countr_zero(m);
        }
        if (many) continue;
        if (only < 0) return false;
        cost += weight_[static_cast<size_t>(only)];
        partial_.push_back(only);
        // The column is already in partial_ and the rows it covers leave just below, so it must
        // not be offered again.
        Clear(al, only);
        const uint64_t* cr = Column(only);
        for (int32_t w = 0; w < rowWords_; ++w) unc[w] &= ~cr[w];
        // Rows this column has just covered are dropped from the local copy too. Otherwise one of
        // them could look uncoverable, its only column having been cleared from al.
        bits &= unc[k];
        forced = true;
      }
    }
    if (IsEmpty(unc, rowWords_)) return true;
    // Forcing is cheap and may cascade, so it is run to the end before the dominance passes.
    if (forced) continue;

    bool changed = false;
    // A column whose uncovered rows another at most as heavy also covers
    // is never needed; of equal ones the first stays. The others are found
    // as the columns common to all its rows.
    const size_t rw = static_cast<size_t>(rowWords_);
    order_.clear();
    ForEachBit(al, colWords_, [&](int32_t c) {
      uint64_t* sc = &scratch_[static_cast<size_t>(c) * rw];
      const uint64_t* cr = Column(c);
      for (size_t w = 0; w < rw; ++w) sc[w] = cr[w] & unc[w];
      const int32_t n = Count(sc, rowWords_);
      counts_[static_cast<size_t>(c)] = n;
      if (n == 0) {
        Clear(al, c);
        changed = true;
      } else {
        order_.push_back(c);
      }
    });
    common_.resize(std::max(cw, rw));
    for (const int32_t i : order_) {
      const int32_t ni = counts_[static_cast<size_t>(i)];
      const int64_t wi = weight_[static_cast<size_t>(i)];
      // common_ starts from the columns still allowed, so a column dropped earlier in this pass
      // cannot justify dropping another.
      for (size_t w = 0; w < cw; ++w) common_[w] = al[w];
      Clear(common_.data(), i);
      bool any = true;
      ForEachBit(&scratch_[static_cast<size_t>(i) * rw], rowWords_, [&](int32_t r) {
        if (!any) return;
        const uint64_t* rc = &rowCols_[static_cast<size_t>(r) * cw];
        uint64_t left = 0;
        // The inner &= runs first: common_ is narrowed to the columns of row r, and left tells
        // whether any column remains.
        for (size_t w = 0; w < cw; ++w) left |= common_[w] &= rc[w];
        any = left != 0;
      });
      if (!any) continue;
      bool dominated = false;
      ForEachBit(common_.data(), colWords_, [&](int32_t j) {
        if (dominated) return;
        const int64_t wj = weight_[static_cast<size_t>(j)];
        if (wj > wi) return;
        // With equal weight and equal count, j covers exactly the same rows as i. If columns 0 and
        // 1 are such twins, 0 ignores 1 and stays, then 1 finds 0 and goes; without this test the
        // higher twin would go first.
        if (wj == wi && counts_[static_cast<size_t>(j)] == ni && j > i) return;
        dominated = true;
      });
      if (dominated) {
        Clear(al, i);
        changed = true;
      }
    }
    // A row whose columns include all of another's is covered whenever
    // that one is; of equal ones the first stays. They are the rows common
    // to all the other's columns.
    rowList_.clear();
    ForEachBit(unc, rowWords_, [&](int32_t r) { rowList_.push_back(r); });
    rowCountBySlot_.resize(static_cast<size_t>(rows_));
    for (const int32_t r : rowList_) {
      const uint64_t* rc = &rowCols_[static_cast<size_t>(r) * cw];
      int32_t n = 0;
      for (size_t w = 0; w < cw; ++w) n += Popcount(rc[w] & al[w]);
      if (n == 0) return false;
      // The counts hold for the whole row pass, since it removes rows but no columns.
      rowCountBySlot_[static_cast<size_t>(r)] = n;
    }
    for (const int32_t r2 : rowList_) {
      // A row removed earlier in this pass needs no turn: the row that removed it has a subset of
      // its columns and removes whatever it would.
      if (!Test(unc, r2)) continue;
      for (size_t w = 0; w < rw; ++w) common_[w] = unc[w];
      const uint64_t* rc = &rowCols_[static_cast<size_t>(r2) * cw];
      bool any = true;
      for (size_t k = 0; k < cw && any; ++k)
        for (uint64_t bits = rc[k] & al[k]; bits != 0 && any; bits &= bits - 1) {
          const uint64_t* cr = Column(static_cast<int32_t>(k * 64) + std::countr_zero(bits));
          uint64_t left = 0;
          for (size_t w = 0; w < rw; ++w) left |= common_[w] &= cr[w];
          any = left != 0;
        }
      Clear(common_.data(), r2);
      const int32_t n2 = rowCountBySlot_[static_cast<size_t>(r2)];
      ForEachBit(common_.data(), rowWords_, [&](int32_t r1) {
        // An equal count here means the same set of columns, as r1 has at least those of r2.
        if (rowCountBySlot_[static_cast<size_t>(r1)] == n2 && r1 < r2) return;
        Clear(unc, r1);
        changed = true;
      });
    }
    // Work is charged by the words the dominance checks touch, so that a
    // budget bounds time on large matrices too.
    nodes_ += static_cast<int64_t>((order_.size() + 1) * cw + (rowList_.size() + 1) * rw) *
              static_cast<int64_t>(std::max(cw, rw)) / 256;
    if (nodes_ > budget_) {
      outOfBudget_ = true;
      return false;
    }
    if (!changed) return true;
  }
}

// Example: rows {a, b} and {b, c} with weights a 2, b 3, c 4. The first row takes 2, leaving slack
// 0, 1, 4; the second takes 1, leaving 0, 0, 3. The bound is 3, which b alone reaches, and any
// cover with c costs at least 3 + 3 = 6. It also sets branchRow_ for Search.
int64_t UnateCover::DualBound(const Frame& f) {
  // A feasible solution of the dual of the covering relaxation: each row,
  // fewest choices first, takes what its columns have left. Its sum bounds
  // every cover, and a column's leftover (slack_) is what taking it adds.
  const uint64_t* unc = f.uncovered.data();
  const uint64_t* al = f.allowed.data();
  const size_t cw = static_cast<size_t>(colWords_);
  rowList_.clear();
  ForEachBit(unc, rowWords_, [&](int32_t r) { rowList_.push_back(r); });
  rowCounts_.resize(rowList_.size());
  order_.resize(rowList_.size());
  for (size_t a = 0; a < rowList_.size(); ++a) {
    const uint64_t* rc = &rowCols_[static_cast<size_t>(rowList_[a]) * cw];
    int32_t n = 0;
    for (size_t w = 0; w < cw; ++w) n += Popcount(rc[w] & al[w]);
    rowCounts_[a] = n;
    order_[a] = static_cast<int32_t>(a);
  }
  std::stable_sort(order_.begin(), order_.end(), [&](int32_t x, int32_t y) {
    return rowCounts_[static_cast<size_t>(x)] < rowCounts_[static_cast<size_t>(y)];
  });
  // Starting from the full weights and never taking more than the least slack keeps every slack at
  // zero or above, which is what makes the sum a valid bound.
  slack_ = weight_;
  int64_t bound = 0;
  for (const int32_t a : order_) {
    const uint64_t* rc = &rowCols_[static_cast<size_t>(rowList_[static_cast<size_t>(a)]) * cw];
    int64_t least = INT64_MAX;
    for (size_t w = 0; w < cw; ++w)
      for (uint64_t bits = rc[w] & al[w]; bits != 0; bits &= bits - 1)
        least = std::min(least, slack_[w * 64 + static_cast<size_t>(std::countr_zero(bits))]);
    if (least == 0) continue;
    bound += least;
    for (size_t w = 0; w < cw; ++w)
      for (uint64_t bits = rc[w] & al[w]; bits != 0; bits &= bits - 1)
        slack_[w * 64 + static_cast<size_t>(std::countr_zero(bits))] -= least;
  }
  branchRow_ = rowList_.empty() ? -1 : rowList_[static_cast<size_t>(order_[0])];
  return bound;
}

// Explores every cover that extends partial_ within the frame at this depth, and records one only
// if it is strictly cheaper than bestCost_. The caller fills the frame beforehand, and partial_ is
// back at its entry length on return.
void UnateCover::Search(int32_t depth, int64_t cost) {
  if (++nodes_ > budget_) {
    outOfBudget_ = true;
    return;
  }
  const size_t mark = partial_.size();
  const size_t d = static_cast<size_t>(depth);
  int64_t bound = 0;
  for (;;) {
    // Reduce may have pushed forced columns even when it fails, hence the cut back to mark on
    // every way out.
    if (!Reduce(frames_[d], cost) || cost >= bestCost_) {
      partial_.resize(mark);
      return;
    }
    if (IsEmpty(frames_[d].uncovered.data(), rowWords_)) {
      bestCost_ = cost;
      best_ = partial_;
      partial_.resize(mark);
      return;
    }
    bound = DualBound(frames_[d]);
    if (cost + bound >= bestCost_) {
      partial_.resize(mark);
      return;
    }
    // A cover with c costs at least the bound plus c's slack.
    bool dropped = false;
    uint64_t* al = frames_[d].allowed.data();
    for (int32_t w = 0; w < colWords_; ++w)
      for (uint64_t bits = al[w]; bits != 0; bits &= bits - 1) {
        const int32_t c = w * 64 + std::countr_zero(bits);
        // Matching the best cost is not enough to keep a column, since only a cheaper cover would
        // be recorded. While bestCost_ is still INT64_MAX nothing is dropped.
        if (cost + bound + slack_[static_cast<size_t>(c)] < bestCost_) continue;
        Clear(al, c);
        dropped = true;
      }
    // Dropped columns can force others, so the frame is reduced and bounded again. Leaving only
    // when nothing was dropped means bound and branchRow_ describe the frame as it now stands.
    if (!dropped) break;
  }
  if (depth == 0 && bestCost_ == INT64_MAX) Greedy(frames_[d], cost);
  // Branch on the row with fewest columns, lightest column first.
  std::vector<int32_t>& branch = frames_[d].branch;
  // The columns are copied out now because the recursive calls overwrite branchRow_ and the
  // allowed set shrinks between branches.
  branch.clear();
  {
    const uint64_t* rc =
        &rowCols_[static_cast<size_t>(branchRow_) * static_cast<size_t>(colWords_)];
    const uint64_t* al = frames_[d].allowed.data();
    for (int32_t w = 0; w < colWords_; ++w)
      for (uint64_t bits = rc[w] & al[w]; bits != 0; bits &= bits - 1)
        branch.push_back(w * 64 + std::countr_zero(bits));
  }
  std::stable_sort(branch.begin(), branch.end(), [&](int32_t x, int32_t y) {
    return weight_[static_cast<size_t>(x)] < weight_[static_cast<size_t>(y)];
  });
  for (size_t i = 0; i < frames_[d].branch.size(); ++i) {
    const int32_t c = frames_[d].branch[i];
    // FrameAt may move frames_, so self is taken only after it, and the loop reads the branch list
    // through frames_[d] each time.
    Frame& child = FrameAt(depth + 1);
    const Frame& self = frames_[d];
    const uint64_t* cr = Column(c);
    for (int32_t w = 0; w < rowWords_; ++w)
      child.uncovered[static_cast<size_t>(w)] = self.uncovered[static_cast<size_t>(w)] & ~cr[w];
    child.allowed = self.allowed;
    Clear(child.allowed.data(), c);
    partial_.push_back(c);
    Search(depth + 1, cost + weight_[static_cast<size_t>(c)]);
    partial_.pop_back();
    if (outOfBudget_) break;
    // Later branches go without c: the earlier ones had it.
    Clear(frames_[d].allowed.data(), c);
    // A child may have lowered bestCost_. The bound still holds for the remaining branches, since
    // taking columns away cannot make a cover cheaper.
    if (cost + bound >= bestCost_) break;
  }
  partial_.resize(mark);
}

// Works on copies, so the frame and partial_ stay as they were. The picks start from partial_
// because cost already includes the columns forced there.
void UnateCover::Greedy(const Frame& f, int64_t cost) {
  // A first cover to prune against: most rows per weight, repeatedly.
  greedyRows_ = f.uncovered;
  std::vector<int32_t> picks = partial_;
  while (!IsEmpty(greedyRows_.data(), rowWords_)) {
    int32_t pick = -1;
    double bestRatio = -1;
    ForEachBit(f.allowed.data(), colWords_, [&](int32_t c) {
      const uint64_t* cr = Column(c);
      int32_t n = 0;
      for (int32_t w = 0; w < rowWords_; ++w)
        n += Popcount(cr[w] & greedyRows_[static_cast<size_t>(w)]);
      // Six rows at weight 3 give 2.0 and beat three rows at weight 2 with 1.5; on a tie the lower
      // column number stays.
      const double ratio =
          static_cast<double>(n) / static_cast<double>(weight_[static_cast<size_t>(c)]);
      if (n > 0 && ratio > bestRatio) {
        bestRatio = ratio;
        pick = c;
      }
    });
    if (pick < 0) return;
    picks.push_back(pick);
    cost += weight_[static_cast<size_t>(pick)];
    const uint64_t* cr = Column(pick);
    for (int32_t w = 0; w < rowWords_; ++w) greedyRows_[static_cast<size_t>(w)] &= ~cr[w];
  }
  best_ = picks;
  bestCost_ = cost;
}

// Prepares a run, and returns false only when a limited budget meets a matrix above the cap. The
// order matters: rows are compacted before the size test, and the test comes before the row-major
// copy is allocated.
bool UnateCover::Start(int64_t budget) {
  nodes_ = 0;
  budget_ = budget;
  outOfBudget_ = false;
  partial_.clear();
  best_.clear();
  bestCost_ = INT64_MAX;
  CompactRows();
  // The row-major copy of the matrix must fit in memory too.
  if (budget != INT64_MAX && static_cast<int64_t>(rows_) * colWords_ > kMaxMatrixWords)
    return false;
  BuildRowColumns();
  Frame& root = FrameAt(0);
  root.uncovered = required_;
  std::fill(root.allowed.begin(), root.allowed.end(), ~uint64_t{0});
  // Bits past the last column must be clear, or they would be read as columns. For 70 columns the
  // second word keeps its low 6 bits.
  if ((columns_ & 63) != 0) root.allowed.back() = (uint64_t{1} << (columns_ & 63)) - 1;
  if (columns_ == 0) root.allowed.back() = 0;
  return true;
}

bool UnateCover::Solve(int64_t nodeBudget, int64_t* cost, std::vector<int32_t>* chosen) {
  if (!Start(nodeBudget)) return false;
  Search(0, 0);
  // A cover found before the budget ran out is not returned, as it is not proven least. On false,
  // cost and chosen are left untouched.
  if (outOfBudget_ || bestCost_ == INT64_MAX) return false;
  *cost = bestCost_;
  if (chosen != nullptr) {
    *chosen = best_;
    std::sort(chosen->begin(), chosen->end());
  }
  return true;
}

int64_t UnateCover::LowerBound() {
  // With an unlimited budget the size cap does not apply and Reduce cannot run out, so its false
  // below can only mean a row without columns.
  if (!Start(INT64_MAX)) return 0;
  int64_t cost = 0;
  Frame& root = frames_[0];
  if (!Reduce(root, cost)) return INT64_MAX;
  if (IsEmpty(root.uncovered.data(), rowWords_)) return cost;
  // The first part is the weight of the forced columns, the second bounds what the rows left over
  // still need.
  return cost + DualBound(root);
}

}  // namespace ormelo::detail
