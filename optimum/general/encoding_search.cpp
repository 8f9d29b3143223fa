// Which search runs: machines whose functions fit truth tables and whose
// symmetries are few enough get the exact branch and bound, seeded by a
// short local search; the rest get the local search alone, on the heuristic
// minimiser where truth tables do not fit.
//
// For D flip-flops without a reset state, complementing a code bit changes
// the cost of its D function, so the exact search runs twice: first over
// encodings up to bit permutations and complements, each costed at its
// cheapest complement, which finds the least cost fast; then up to bit
// permutations only, bounded by that cost, for the smallest code list
// among the encodings that reach it.
#include "optimum/encoding_search.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <thread>

#include "logic/cube_algebra.h"
#include "logic/stop.h"
#include "optimum/costing.h"
#include "optimum/general/lower_bounds.h"
#include "optimum/general/pla_search.h"
#include "optimum/general/search_internal.h"

namespace ormelo {
namespace detail {

bool SearchContext::Stopped() const {
  StoppedBy why = StoppedBy::Nothing;
  if (stop != nullptr && stop->load(std::memory_order_relaxed))
    why = StoppedBy::Interrupt;
  else if (deadline != Clock::time_point::max() && Clock::now() >= deadline)
    why = StoppedBy::TimeLimit;
  if (why == StoppedBy::Nothing) return false;
  if (cut != nullptr) {
    StoppedBy none = StoppedBy::Nothing;
    cut->compare_exchange_strong(none, why);
  }
  return true;
}

void SearchContext::Report(SopCost best, SopCost lowerBound, double closedShare) const {
  if (!progress || progressMutex == nullptr) return;
  std::lock_guard<std::mutex> lock(*progressMutex);
  const Clock::time_point now = Clock::now();
  if (now < *lastProgress + std::chrono::seconds(1)) return;
  *lastProgress = now;
  EncodingProgress p;
  p.seconds = std::chrono::duration<double>(now - start).count();
  p.best = best;
  p.lowerBound = lowerBound;
  p.closedShare = std::clamp(closedShare, 0.0, 1.0);
  progress(p);
}

size_t Evaluator::WitnessWords() {
  if (witnessWords_ < 0) {
    const size_t words = TruthTable::Words(context_->functions->Variables());
    witnessWords_ = context_->exact && words <= kWitnessWords ? static_cast<int64_t>(words) : 0;
  }
  return static_cast<size_t>(witnessWords_);
}

uint64_t* Evaluator::MemoSlotFor(uint64_t a) {
  const auto place = [](std::vector<uint64_t>& memo, size_t slots, size_t stride) {
    memo.assign(slots * stride + 8, 0);
    auto at = reinterpret_cast<uintptr_t>(memo.data());
    return memo.data() + ((64 - at % 64) % 64) / 8;
  };
  if (memo_.empty()) {
    memoStride_ = 4;
    while (memoStride_ < 3 + WitnessWords()) memoStride_ *= 2;
    memoSize_ = kFirstMemoSlots;
    memoSlots_ = place(memo_, memoSize_, memoStride_);
  } else if (memoSize_ < kMemoSlots && 16 * memoSize_ * memoStride_ <= kMemoBytes &&
             2 * memoFilled_ > memoSize_) {
    std::vector<uint64_t> larger;
    const size_t size = 2 * memoSize_;
    uint64_t* slots = place(larger, size, memoStride_);
    memoFilled_ = 0;
    for (size_t k = 0; k < memoSize_; ++k) {
      const uint64_t* m = memoSlots_ + k * memoStride_;
      if (m[0] == 0 && m[1] == 0) continue;
      uint64_t* to = slots + (static_cast<size_t>(m[0]) & (size - 1)) * memoStride_;
      if (to[0] == 0 && to[1] == 0) ++memoFilled_;
      std::copy_n(m, memoStride_, to);
    }
    memo_ = std::move(larger);
    memoSlots_ = slots;
    memoSize_ = size;
  }
  return memoSlots_ + (static_cast<size_t>(a) & (memoSize_ - 1)) * memoStride_;
}

namespace {

// The points of a table's words that a cover holds.
void CoverMask(const Cover& cover, size_t words, uint64_t* mask) {
  // Bit b of a point within a word: the word's bits where it is 1.
  static constexpr uint64_t kOnes[6] = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull,
                                        0xF0F0F0F0F0F0F0F0ull, 0xFF00FF00FF00FF00ull,
                                        0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};
  std::fill(mask, mask + words, 0);
  for (const Cube& c : cover.cubes) {
    uint64_t low = ~uint64_t{0};
    for (int32_t b = 0; b < 6; ++b)
      if (((c.care >> b) & 1) != 0) low &= ((c.value >> b) & 1) != 0 ? kOnes[b] : ~kOnes[b];
    const uint64_t highCare = c.care >> 6;
    const uint64_t highValue = c.value >> 6;
    for (size_t w = 0; w < words; ++w)
      if ((w & highCare) == highValue) mask[w] |= low;
  }
}

// What a node's slot costs at least: its parent's.
SopCost LeastOf(const CoverWitnesses& node, size_t slot) {
  return node.least.empty() ? SopCost{} : node.least[slot];
}

// Whether a cover's points agree with t wherever t cares.
bool Fits(const uint64_t* mask, const TruthTable& t) {
  for (size_t w = 0; w < t.on.size(); ++w)
    if (((mask[w] ^ t.on[w]) & t.care[w]) != 0) return false;
  return true;
}

}  // namespace

SopCost Evaluator::TableCost(const TruthTable& t, const std::vector<uint32_t>& codes,
                             int32_t function, bool complemented, bool whole, uint64_t* cover) {
  bool empty = true, full = true;
  const size_t words = t.on.size();
  for (size_t w = 0; w < words; ++w) {
    empty = empty && t.on[w] == 0;
    full = full && t.on[w] == t.care[w];
  }
  work_ += 4 + 2 * static_cast<int64_t>(words);
  if (empty || full) {
    if (cover != nullptr) std::fill(cover, cover + words, empty ? 0 : ~uint64_t{0});
    return empty ? SopCost{} : SopCost{0, 1};  // the constant 1: one product of no literal
  }
  // The memo keeps a 128-bit fingerprint of the table, not the table: two
  // tables that share one are beyond any search's reach (about 2^-100 over
  // a run), and the slots stay small, fixed and free of allocation.
  uint64_t a = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(t.variables);
  uint64_t b = 0xC2B2AE3D27D4EB4Full + static_cast<uint64_t>(t.variables);
  for (size_t w = 0; w < words; ++w) {
    a = (a ^ t.on[w]) * 0xFF51AFD7ED558CCDull;
    a ^= a >> 32;
    a = (a ^ t.care[w]) * 0xC4CEB9FE1A85EC53ull;
    a ^= a >> 29;
    b = (b + t.care[w]) * 0x9FB21C651E98DF25ull;
    b ^= b >> 31;
    b = (b + t.on[w]) * 0xD6E8FEB86659FD93ull;
    b ^= b >> 27;
  }
  if (a == 0 && b == 0) b = 1;  // zero marks an empty slot
  uint64_t* slot = MemoSlotFor(a);
  const size_t coverWords = WitnessWords();
  // Each table is charged the minimiser's own work, found or remembered, so
  // the count does not hang on what the memo of this thread happens to hold.
  // A cover wanted but not kept is found again, charged the same.
  if (slot[0] == a && slot[1] == b && (cover == nullptr || (slot[2] >> 63) != 0)) {
    work_ += static_cast<int64_t>((slot[2] >> 32) & 0x7FFFFFFF);
    if (cover != nullptr) std::copy_n(slot + 3, coverWords, cover);
    return SopCost{static_cast<int32_t>(slot[2] & 0xFFFF),
                   static_cast<int32_t>((slot[2] >> 16) & 0xFFFF)};
  }
  std::optional<SopCost> cost;
  bool covered = false;
  if (coverWords > 0 && cover != nullptr) {
    if (exact_.MinimumCover(t, kSearchBudget, found_)) {
      cost = found_.Cost();
      CoverMask(found_, coverWords, cover);
      covered = true;
    }
  } else {
    cost = exact_.MinimumCost(t, kSearchBudget);
  }
  if (cost) {
    const int64_t spent = std::min<int64_t>(exact_.LastWork(), INT32_MAX);
    work_ += spent;
    // A cost too large for its 16 bits is not kept, only found again.
    if (cost->literals < 0x10000 && cost->products < 0x10000) {
      if (slot[0] == 0 && slot[1] == 0) ++memoFilled_;
      slot[0] = a;
      slot[1] = b;
      slot[2] = static_cast<uint64_t>(cost->literals) |
                static_cast<uint64_t>(cost->products) << 16 | static_cast<uint64_t>(spent) << 32 |
                (covered ? uint64_t{1} << 63 : 0);
      if (covered) std::copy_n(cover, coverWords, slot + 3);
    }
    return *cost;
  }
  work_ += kSearchBudget;
  // Beyond the budget: under a whole encoding the heuristic cover's cost
  // stands in (from above); under a partial one the cheap bound (from below)
  // keeps the search's bounds sound.
  inexact_ = true;
  if (!whole) return exact_.LowerBound(t);
  return HeuristicCost(codes, function, complemented);
}

SopCost Evaluator::HeuristicCost(const std::vector<uint32_t>& codes, int32_t function,
                                 bool complemented) {
  const MachineFunctions& mf = *context_->functions;
  cubes_.variables = mf.Variables();
  mf.Cubes(codes, function, cubes_.on, cubes_.off);
  work_ += static_cast<int64_t>(mf.GetMachine().transitions.size());
  if (complemented) std::swap(cubes_.on, cubes_.off);
  return ExpandedCover(cubes_, StopCheck(), &work_).Cost();
}

SopCost Evaluator::FunctionCost(const std::vector<uint32_t>& codes, int32_t f, bool complements,
                                bool whole, SopCost* plain, SopCost* flipped) {
  const bool both = complements && f < context_->functions->NextStateCount();
  SopCost c;
  SopCost other = kNoCost;
  if (context_->exact) {
    const TruthTable& t = tables_[static_cast<size_t>(f)];
    c = TableCost(t, codes, f, false, whole);
    if (both) {
      complement_.variables = t.variables;
      complement_.care = t.care;
      complement_.on.resize(t.on.size());
      for (size_t w = 0; w < t.on.size(); ++w) complement_.on[w] = t.care[w] & ~t.on[w];
      other = TableCost(complement_, codes, f, true, whole);
    }
  } else {
    c = HeuristicCost(codes, f, false);
    if (both) other = HeuristicCost(codes, f, true);
  }
  if (plain != nullptr) *plain = c;
  if (flipped != nullptr) *flipped = other;
  return std::min(c, other);
}

SopCost Evaluator::Cost(const std::vector<uint32_t>& codes, SopCost limit, bool dual,
                        std::vector<SopCost>* perFunction) {
  ++evaluations_;
  const MachineFunctions& mf = *context_->functions;
  const int32_t count = mf.FunctionCount();
  const int32_t next = mf.NextStateCount();
  const bool complements = dual && mf.Kind() == FlipFlopKind::D;
  const bool whole = std::find(codes.begin(), codes.end(), kNoCode) == codes.end();
  if (perFunction != nullptr) perFunction->clear();
  SopCost total;
  if (context_->exact) work_ += mf.Tables(codes, tables_);
  // Outputs first: the rows of uncoded states cut them earliest. Per D
  // function under dual: its complement's cost, then its own.
  for (int32_t i = 0; i < count; ++i) {
    const int32_t f = (i + next) % count;
    SopCost plain, flipped;
    total += FunctionCost(codes, f, complements, whole, &plain, &flipped);
    if (perFunction != nullptr) {
      if (complements && f < next) perFunction->push_back(flipped);
      perFunction->push_back(plain);
    }
    if (total > limit && perFunction == nullptr) return total;
  }
  return total;
}

void Evaluator::TakingOrder() {
  const MachineFunctions& mf = *context_->functions;
  const int32_t count = mf.FunctionCount();
  order_.clear();
  // Outputs first: the rows of uncoded states cut them earliest.
  for (int32_t i = 0; i < count; ++i) order_.push_back((i + mf.NextStateCount()) % count);
}

// A function's part of a bound rises to what its table now costs (never
// falls: the part may be a floor); the total follows.
static SopCost RaisePart(SopCost& part, SopCost got, SopCost& total) {
  const SopCost c = std::max(got, part);
  total = SopCost{total.literals - part.literals + c.literals,
                  total.products - part.products + c.products};
  part = c;
  return total;
}

SopCost Evaluator::Bound(const std::vector<uint32_t>& codes, SopCost limit, bool dual,
                         const std::vector<SopCost>& base, std::vector<SopCost>& parts) {
  ++evaluations_;
  const MachineFunctions& mf = *context_->functions;
  const bool complements = dual && mf.Kind() == FlipFlopKind::D;
  const bool whole = std::find(codes.begin(), codes.end(), kNoCode) == codes.end();
  parts = base;
  SopCost total;
  for (const SopCost& c : base) total += c;
  if (total > limit) return total;
  if (context_->exact) work_ += mf.Tables(codes, tables_);
  TakingOrder();
  for (size_t k = 0; k < order_.size(); ++k) {
    const int32_t f = order_[k];
    const SopCost got = FunctionCost(codes, f, complements, whole, nullptr, nullptr);
    if (RaisePart(parts[static_cast<size_t>(f)], got, total) > limit) return total;
  }
  return total;
}

SopCost Evaluator::WitnessedCost(const TruthTable& t, const std::vector<uint32_t>& codes,
                                 int32_t function, bool complemented, bool whole,
                                 const CoverWitnesses& parent, CoverWitnesses* child, size_t slot) {
  const size_t words = parent.words;
  if (words > 0 && parent.costs[slot] != kNoCost && Fits(parent.masks.data() + slot * words, t)) {
    // Charged what finding the cover took, as a memo hit would be: so an
    // effort buys about the same search as before, in less time.
    work_ += parent.work[slot];
    if (child != nullptr) {
      std::copy_n(parent.masks.data() + slot * words, words, child->masks.data() + slot * words);
      child->costs[slot] = parent.costs[slot];
      child->work[slot] = parent.work[slot];
    }
    return parent.costs[slot];
  }
  if (child == nullptr || child->words == 0)
    return TableCost(t, codes, function, complemented, whole);
  const bool wasInexact = inexact_;
  inexact_ = false;
  const int64_t before = work_;
  const SopCost c =
      TableCost(t, codes, function, complemented, whole, child->masks.data() + slot * child->words);
  // Past the budget no cover came: none is known.
  child->costs[slot] = inexact_ ? kNoCost : c;
  child->work[slot] = work_ - before;
  inexact_ = inexact_ || wasInexact;
  return c;
}

SopCost Evaluator::Bound(const std::vector<uint32_t>& codes, SopCost limit, bool dual,
                         const std::vector<SopCost>& base, std::vector<SopCost>& parts,
                         const CoverWitnesses& parent, CoverWitnesses& child) {
  const MachineFunctions& mf = *context_->functions;
  const int32_t count = mf.FunctionCount();
  const bool whole = std::find(codes.begin(), codes.end(), kNoCode) == codes.end();
  // A whole encoding has no children to pass covers to.
  child = CoverWitnesses{};
  if (!context_->exact) return Bound(codes, limit, dual, base, parts);
  CoverWitnesses* out = whole ? nullptr : &child;
  const auto slots = 2 * static_cast<size_t>(count);
  if (out != nullptr) {
    // Past kWitnessWords only the least costs are passed on.
    child.words = WitnessWords();
    child.least.assign(slots, SopCost{});
    if (child.words > 0) {
      child.costs.assign(slots, kNoCost);
      child.work.assign(slots, 0);
      child.masks.resize(slots * child.words);
    }
  }
  ++evaluations_;
  const int32_t next = mf.NextStateCount();
  const bool complements = dual && mf.Kind() == FlipFlopKind::D;
  parts = base;
  SopCost total;
  for (const SopCost& c : base) total += c;
  if (total > limit) return total;
  work_ += mf.Tables(codes, tables_);
  // A function whose parent's cover still fits costs what it did there and
  // cannot raise the bound: those go last, so a child past the limit is
  // mostly cut before they are looked at.
  TakingOrder();
  if (parent.words > 0) {
    size_t kept = 0;  // in place: the others follow in their order
    for (size_t k = 0; k < order_.size(); ++k) {
      const int32_t f = order_[k];
      const auto slot = 2 * static_cast<size_t>(f);
      if (parent.costs[slot] == kNoCost ||
          !Fits(parent.masks.data() + slot * parent.words, tables_[static_cast<size_t>(f)]))
        order_[kept++] = f;
      else
        later_.push_back(f);
    }
    std::copy(later_.begin(), later_.end(), order_.begin() + static_cast<std::ptrdiff_t>(kept));
    later_.clear();
  }
  // One polarity's cost, its least passed on; whether it is exact.
  const auto polarity = [&](int32_t f, bool flipped, SopCost& got) {
    const TruthTable& t = tables_[static_cast<size_t>(f)];
    const size_t slot = 2 * static_cast<size_t>(f) + (flipped ? 1 : 0);
    const bool wasInexact = inexact_;
    inexact_ = false;
    if (flipped) {
      complement_.variables = t.variables;
      complement_.care = t.care;
      complement_.on.resize(t.on.size());
      for (size_t w = 0; w < t.on.size(); ++w) complement_.on[w] = t.care[w] & ~t.on[w];
    }
    got = WitnessedCost(flipped ? complement_ : t, codes, f, flipped, whole, parent, out, slot);
    const bool exact = !inexact_;
    inexact_ = inexact_ || wasInexact;
    if (out != nullptr) child.least[slot] = std::max(got, LeastOf(parent, slot));
    return exact;
  };
  for (size_t k = 0; k < order_.size(); ++k) {
    const int32_t f = order_[k];
    const auto slot = 2 * static_cast<size_t>(f);
    SopCost got;
    if (complements && f < next) {
      // A polarity costs no less than at the parent. The one that was the
      // cheaper goes first: where it is exact and no dearer than the
      // other's least, the other needs no minimising.
      const bool flippedFirst = LeastOf(parent, slot + 1) < LeastOf(parent, slot);
      const size_t other = flippedFirst ? slot : slot + 1;
      const SopCost otherLeast = LeastOf(parent, other);
      if (polarity(f, flippedFirst, got) && got <= otherLeast) {
        if (out != nullptr) child.least[other] = otherLeast;
      } else {
        SopCost second;
        polarity(f, !flippedFirst, second);
        got = std::min(got, second);
      }
    } else {
      polarity(f, false, got);
    }
    if (RaisePart(parts[static_cast<size_t>(f)], got, total) > limit) return total;
  }
  return total;
}

std::vector<Cover> Evaluator::Covers(const std::vector<uint32_t>& codes) {
  const MachineFunctions& mf = *context_->functions;
  std::vector<Cover> covers;
  if (context_->exact) work_ += mf.Tables(codes, tables_);
  // Once stopped, each cover left is the on cubes as they are, so the
  // result still comes at once.
  for (int32_t f = 0; f < mf.FunctionCount(); ++f) {
    bool stopped = context_->Stopped();
    if (context_->exact && !stopped) {
      try {
        StopScope scope(stopped_);
        if (auto c = exact_.MinimumCover(tables_[static_cast<size_t>(f)], CoverBudget())) {
          covers.push_back(std::move(*c));
          continue;
        }
      } catch (const MinimisationStopped&) {
        stopped = true;
      }
    }
    inexact_ = inexact_ || context_->exact || stopped;
    cut_ = cut_ || stopped;
    cubes_.variables = mf.Variables();
    mf.Cubes(codes, f, cubes_.on, cubes_.off);
    // Where expanding costs little it is done even once stopped.
    const bool small = cubes_.on.size() * cubes_.off.size() <= (size_t{1} << 16);
    covers.push_back(ExpandedCover(cubes_, small ? std::function<bool()>{} : stopped_));
  }
  return covers;
}

MultiFunction Evaluator::Functions(const std::vector<uint32_t>& codes) {
  return context_->functions->CubeFunctions(codes, cubes_.on, cubes_.off);
}

PlaCover Evaluator::SharedCover(const MultiFunction& functions, const std::vector<Cover>* single) {
  // While searching the fast heuristic; for the result the exact cover where
  // it is in reach, else the thorough heuristic; once stopped, the single
  // covers' products.
  if (single != nullptr && context_->Stopped()) {
    cut_ = true;
    return PlaFromCovers(*single, context_->functions->Variables());
  }
  PlaCover pla;
  try {
    StopScope scope(stopped_);
    pla = single == nullptr ? MinimiseMultiOutput(functions, Effort::Fast)
                            : Minimise(functions, CoverBudget()).cover;
  } catch (const MinimisationStopped&) {
    if (single == nullptr) throw;
    cut_ = true;
    return PlaFromCovers(*single, context_->functions->Variables());
  }
  if (single != nullptr) {
    PlaCover merged = PlaFromCovers(*single, context_->functions->Variables());
    if (merged.rows.size() < pla.rows.size()) pla = std::move(merged);
  }
  return pla;
}

bool Evaluator::SharedByTables() const {
  const MachineFunctions& mf = *context_->functions;
  if (mf.Variables() > kMaxTableCheckVariables) return false;
  const uint32_t inputs = (uint32_t{1} << mf.GetMachine().inputCount) - 1;
  for (const Transition& t : mf.GetMachine().transitions)
    if ((t.input.care & ~inputs) != 0 || (t.input.value & ~t.input.care) != 0) return false;
  return true;
}

std::vector<TruthTable> Evaluator::FunctionTables(const std::vector<uint32_t>& codes) {
  std::vector<TruthTable> tables;
  context_->functions->OnOffTables(codes, tables);
  return tables;
}

PlaCover Evaluator::SharedCover(const std::vector<TruthTable>& tables,
                                const std::vector<uint32_t>& codes,
                                const std::vector<Cover>& single) {
  const int32_t variables = context_->functions->Variables();
  if (context_->Stopped()) {
    cut_ = true;
    return PlaFromCovers(single, variables);
  }
  // In a hurry the exact shared cover is not tried.
  std::optional<PlaCover> exact;
  if (!hurry_) {
    try {
      StopScope scope(stopped_);
      exact = ExactMultiOutput(tables, variables, kSharedCoverBudget);
    } catch (const MinimisationStopped&) {
      cut_ = true;
      return PlaFromCovers(single, variables);
    }
  }
  PlaCover pla;
  if (exact) {
    pla = std::move(*exact);
  } else {
    try {
      StopScope scope(stopped_);
      pla = MinimiseMultiOutput(Functions(codes));
    } catch (const MinimisationStopped&) {
      cut_ = true;
      return PlaFromCovers(single, variables);
    }
  }
  PlaCover merged = PlaFromCovers(single, variables);
  if (merged.rows.size() < pla.rows.size()) pla = std::move(merged);
  return pla;
}

Score Evaluator::ScoreOf(const std::vector<uint32_t>& codes, Score limit) {
  if (context_->figure == CostFigure::Literals) return Cost(codes, limit, false);
  PlaCover pla;
  try {
    StopScope scope(stopped_);
    const MultiFunction functions = Functions(codes);
    int64_t cubes = 0;
    for (const CubeFunction& g : functions.functions)
      cubes += static_cast<int64_t>(g.on.size() + g.dontCare.size());
    work_ += cubes * static_cast<int64_t>(functions.functions.size()) * 4;
    pla = MinimiseMultiOutput(functions, Effort::Fast);
  } catch (const MinimisationStopped&) {
    return kNoCost;  // the search is over; this encoding is not taken
  }
  int32_t literals = 0;
  for (const PlaRow& r : pla.rows) literals += r.input.Literals();
  return Score{static_cast<int32_t>(pla.rows.size()), literals};
}

PlaCover PlaFromCovers(const std::vector<Cover>& covers, int32_t variables) {
  // Rows in cube order, equal products merged into one row.
  std::vector<PlaRow> all;
  size_t products = 0;
  for (const Cover& c : covers) products += c.cubes.size();
  all.reserve(products);
  for (size_t f = 0; f < covers.size(); ++f)
    for (const Cube& c : covers[f].cubes) {
      all.push_back(PlaRow{c, {}});
      all.back().outputs.Add(static_cast<int32_t>(f));
    }
  std::sort(all.begin(), all.end());
  PlaCover pla;
  pla.variables = variables;
  pla.functions = static_cast<int32_t>(covers.size());
  for (const PlaRow& r : all) {
    if (!pla.rows.empty() && pla.rows.back().input == r.input) {
      pla.rows.back().outputs.words[0] |= r.outputs.words[0];
      pla.rows.back().outputs.words[1] |= r.outputs.words[1];
    } else {
      pla.rows.push_back(r);
    }
  }
  return pla;
}

std::vector<std::vector<uint8_t>> CodeSymmetries(int32_t bits, bool complements) {
  std::vector<int32_t> to(static_cast<size_t>(bits));
  std::iota(to.begin(), to.end(), 0);
  const uint32_t codeCount = 1u << bits;
  std::vector<std::vector<uint8_t>> out;
  do {
    for (uint32_t mask = 0; mask < (complements ? codeCount : 1u); ++mask) {
      std::vector<uint8_t> map(codeCount);
      bool identity = true;
      for (uint32_t c = 0; c < codeCount; ++c) {
        uint32_t image = 0;
        for (int32_t b = 0; b < bits; ++b)
          image |= (((c ^ mask) >> b) & 1u) << to[static_cast<size_t>(b)];
        map[c] = static_cast<uint8_t>(image);
        identity = identity && image == c;
      }
      if (!identity) out.push_back(std::move(map));
    }
  } while (std::next_permutation(to.begin(), to.end()));
  return out;
}

}  // namespace detail

namespace {

using detail::Clock;

[[noreturn]] void Defect(const std::string& what) {
  throw std::logic_error("encoding search self-check: " + what);
}

// The shared cover implements every function (the machine's under the
// result's codes), whichever covers it was built from.
void CheckSharedCover(const MachineFunctions& mf, const EncodingResult& r,
                      const MultiFunction& functions) {
  if (static_cast<int32_t>(r.pla.rows.size()) != r.plaTerms ||
      r.pla.functions != mf.FunctionCount() || r.pla.variables != mf.Variables())
    Defect("shared cover size");
  if (!Implements(r.pla, functions)) Defect("shared cover differs");
}

void CheckSharedCover(const MachineFunctions& mf, const EncodingResult& r,
                      const std::vector<TruthTable>& functions) {
  if (static_cast<int32_t>(r.pla.rows.size()) != r.plaTerms ||
      r.pla.functions != mf.FunctionCount() || r.pla.variables != mf.Variables())
    Defect("shared cover size");
  if (!Implements(r.pla, functions)) Defect("shared cover differs");
}

// Everything the result claims, checked against the machine on cubes.
void SelfCheck(const MachineFunctions& mf, int32_t reset, const EncodingResult& r) {
  const Machine& m = mf.GetMachine();
  if (r.encoding.bits != mf.Bits() || !IsValidEncoding(m, r.encoding))
    Defect("codes repeat or do not fit");
  if (reset != kNoState && r.encoding.codes[static_cast<size_t>(reset)] != 0)
    Defect("reset state is not 0");
  if (static_cast<int32_t>(r.nextState.size()) != mf.NextStateCount())
    Defect("next-state function count");
  if (static_cast<int32_t>(r.outputs.size()) != m.outputCount) Defect("output count");
  std::vector<Cover> covers = r.nextState;
  covers.insert(covers.end(), r.outputs.begin(), r.outputs.end());
  OnOffFunction function;
  function.variables = mf.Variables();
  SopCost total;
  for (int32_t f = 0; f < mf.FunctionCount(); ++f) {
    const Cover& c = covers[static_cast<size_t>(f)];
    if (c.variables != mf.Variables()) Defect(mf.Name(f) + " variable count");
    mf.Cubes(r.encoding.codes, f, function.on, function.off);
    if (!Implements(c, function)) Defect(mf.Name(f) + " differs from the machine");
    total += c.Cost();
  }
  if (total != r.cost) Defect("literal or product count");
  detail::SearchContext context;
  context.functions = &mf;
  detail::Evaluator evaluator(context);
  // Rows that are the single covers' products implement the functions
  // the covers do, which is checked above.
  if (r.pla.rows == detail::PlaFromCovers(covers, mf.Variables()).rows &&
      r.plaTerms == static_cast<int32_t>(r.pla.rows.size()) &&
      r.pla.functions == mf.FunctionCount() && r.pla.variables == mf.Variables()) {
  } else if (evaluator.SharedByTables())
    CheckSharedCover(mf, r, evaluator.FunctionTables(r.encoding.codes));
  else
    CheckSharedCover(mf, r, evaluator.Functions(r.encoding.codes));
  if (r.lowerBound > r.cost) Defect("lower bound above the cost");
  if (r.proven && r.lowerBound != r.cost) Defect("proven but bound below the cost");
}

// The result's covers under codes. cut, when given, says whether the clock
// or the stop flag left them short of their best.
EncodingResult Build(const detail::SearchContext& context, const std::vector<uint32_t>& codes,
                     bool* cut = nullptr, bool shared = true) {
  const MachineFunctions& mf = *context.functions;
  detail::Evaluator evaluator(context);
  // A search cut short wants its result soon: the covers get the budget the
  // search had, which ends within milliseconds, unless the time limit's
  // last tenth is still ahead.
  const StoppedBy why = context.cut != nullptr ? context.cut->load() : StoppedBy::Nothing;
  const bool timeLeft =
      why == StoppedBy::TimeLimit && context.limit - Clock::now() > std::chrono::milliseconds(50);
  if (why != StoppedBy::Nothing && !timeLeft) evaluator.Hurry();
  std::vector<Cover> covers = evaluator.Covers(codes);
  EncodingResult r;
  r.kind = mf.Kind();
  r.encoding.bits = mf.Bits();
  r.encoding.codes = codes;
  r.exactMinimisation = context.exact && !evaluator.Inexact();
  const auto next = static_cast<ptrdiff_t>(mf.NextStateCount());
  r.nextState.assign(covers.begin(), covers.begin() + next);
  r.outputs.assign(covers.begin() + next, covers.end());
  for (const Cover& c : covers) r.cost += c.Cost();
  bool stopped = false;
  if (!shared) {
    r.pla = detail::PlaFromCovers(covers, mf.Variables());
  } else if (evaluator.SharedByTables()) {
    r.pla = evaluator.SharedCover(evaluator.FunctionTables(codes), codes, covers);
  } else {
    try {
      StopScope scope(evaluator.StopCheck());
      r.pla = evaluator.SharedCover(evaluator.Functions(codes), &covers);
    } catch (const MinimisationStopped&) {
      r.pla = detail::PlaFromCovers(covers, mf.Variables());
      stopped = true;
    }
  }
  r.plaTerms = static_cast<int32_t>(r.pla.rows.size());
  if (cut != nullptr) *cut = stopped || evaluator.Cut();
  return r;
}

struct Prepared {
  int32_t bits = 0;
  int32_t reset = kNoState;
};

std::optional<Prepared> Prepare(const Machine& m, const EncodingOptions& o, int32_t bits) {
  const int32_t states = m.StateCount();
  if (states < 1 || m.inputCount < 0 || m.inputCount > kMachineMaxInputs || m.outputCount < 0 ||
      m.outputCount > kMachineMaxOutputs)
    return std::nullopt;
  Prepared p;
  p.bits = bits != 0 ? bits : MinimumCodeBits(states);
  if (p.bits < 1 || p.bits > kMachineMaxBits || (int64_t{1} << p.bits) < states)
    return std::nullopt;
  p.reset = o.resetState != kNoState ? o.resetState : m.resetState;
  if (p.reset != kNoState && (p.reset < 0 || p.reset >= states)) return std::nullopt;
  for (const Transition& t : m.transitions)
    if (t.from < 0 || t.from >= states || t.to < kNoState || t.to >= states) return std::nullopt;
  return p;
}

// The encoding a search over complements stands for: each D bit
// complemented where its complement is cheaper.
std::vector<uint32_t> Cheapest(const detail::SearchContext& context, std::vector<uint32_t> codes) {
  const MachineFunctions& mf = *context.functions;
  detail::Evaluator evaluator(context);
  std::vector<SopCost> per;
  evaluator.Cost(codes, detail::kNoCost, true, &per);
  // Outputs come first in per, then per D function its complement and itself.
  const size_t outputs = static_cast<size_t>(mf.FunctionCount() - mf.NextStateCount());
  uint32_t mask = 0;
  for (int32_t j = 0; j < mf.Bits(); ++j) {
    const SopCost flipped = per[outputs + 2 * static_cast<size_t>(j)];
    const SopCost plain = per[outputs + 2 * static_cast<size_t>(j) + 1];
    if (flipped < plain) mask |= 1u << (mf.Bits() - 1 - j);
  }
  for (uint32_t& c : codes) c ^= mask;
  return codes;
}

// The smallest code list among the images of these encodings (each costed
// at its cheapest complements) under every bit permutation and every
// complement that keeps that cost.
std::vector<uint32_t> SmallestImage(const detail::SearchContext& context,
                                    const std::vector<std::vector<uint32_t>>& encodings) {
  const MachineFunctions& mf = *context.functions;
  const int32_t bits = mf.Bits();
  detail::Evaluator evaluator(context);
  const size_t outputs = static_cast<size_t>(mf.FunctionCount() - mf.NextStateCount());
  std::vector<uint32_t> best;
  std::vector<uint32_t> image;
  for (const auto& codes : encodings) {
    std::vector<SopCost> per;
    evaluator.Cost(codes, detail::kNoCost, true, &per);
    uint32_t forced = 0, free = 0;
    for (int32_t j = 0; j < bits; ++j) {
      const SopCost flipped = per[outputs + 2 * static_cast<size_t>(j)];
      const SopCost plain = per[outputs + 2 * static_cast<size_t>(j) + 1];
      const uint32_t bit = 1u << (bits - 1 - j);
      if (flipped < plain) forced |= bit;
      if (flipped == plain) free |= bit;
    }
    std::vector<int32_t> to(static_cast<size_t>(bits));
    std::iota(to.begin(), to.end(), 0);
    do {
      uint32_t sub = 0;
      do {
        const uint32_t mask = forced | sub;
        image.clear();
        for (uint32_t c : codes) {
          uint32_t moved = 0;
          for (int32_t b = 0; b < bits; ++b)
            moved |= (((c ^ mask) >> b) & 1u) << to[static_cast<size_t>(b)];
          image.push_back(moved);
        }
        if (best.empty() || image < best) best = image;
        sub = (sub - free) & free;
      } while (sub != 0);
    } while (std::next_permutation(to.begin(), to.end()));
  }
  return best;
}

// The shared state of one search's threads: the progress line's clock and
// why the clock or the stop flag cut the search, if one did.
struct Watch {
  std::mutex progressMutex;
  Clock::time_point lastProgress = Clock::now();
  std::atomic<StoppedBy> cut{StoppedBy::Nothing};
};

detail::SearchContext SearchContextFor(const MachineFunctions& mf, int32_t reset,
                                       const EncodingOptions& options, Clock::time_point began,
                                       Watch& watch) {
  detail::SearchContext context;
  context.functions = &mf;
  context.reset = reset;
  context.threads = options.threads > 0
                        ? options.threads
                        : std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
  context.figure = options.figure;
  context.exact = mf.TablesFit();
  context.start = began;
  if (options.timeLimitSeconds > 0)
    context.deadline = context.limit =
        context.start + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(options.timeLimitSeconds));
  context.stop = options.stop;
  context.cut = &watch.cut;
  context.progress = options.progress;
  context.progressMutex = &watch.progressMutex;
  context.lastProgress = &watch.lastProgress;
  return context;
}

// The steps of work the search gets for the effort asked. Up to 12 states a
// proof is in reach and gets the whole effort. Beyond, a share keeps a
// default run to tens of seconds: a third for the local search alone past
// 16 states; an eighth from 13 to 16, where the branch and bound tightens
// the bound but rarely finishes, less again for tables past 14 variables.
// Up to this many variables the branch and bound's covers are quick.
constexpr int32_t kQuickProofVariables = 14;

int64_t EffortSteps(const MachineFunctions& mf, int64_t effort) {
  const int32_t states = mf.States();
  const int64_t share = states <= 12 ? 1
                        : states > 16
                            ? 3
                            : int64_t{8} << std::max(0, mf.Variables() - kQuickProofVariables);
  return std::max<int64_t>(1, std::min<int64_t>(effort, INT64_MAX / detail::kStepsPerEffort)) *
         detail::kStepsPerEffort / share;
}

// The local search's work for the seed of the branch and bound. Up to 12
// states the proof is in reach and a seed close to the best is enough;
// beyond, the local search finds more for its work than the branch and
// bound, which then still tightens the bound.
int64_t SeedEffort(int32_t states, int64_t effort) {
  return states <= 12 ? effort / 32 : effort / 2;
}

// What a search settled on, before the result's covers are built.
struct Settled {
  std::vector<uint32_t> codes;
  bool proven = false;
  bool spent = false;  // the effort ran out
  SopCost lowerBound;
};

// The best so far of the exact search, and the steps it has taken.
struct Incumbent {
  SopCost best;
  std::vector<uint32_t> codes;
  int64_t used = 0;
};

// The second pass of a D search without a reset state, once the first
// (up to complements) has run: the smallest code list of the least cost,
// from the first pass's ties where it kept them all, else by a search over
// bit permutations alone.
void SmallestOfLeastCost(detail::SearchContext& context, const detail::BranchAndBoundOutcome& pass,
                         int64_t effort, Incumbent& at, Settled& out) {
  if (pass.finished && !pass.inexact && !pass.overflow) {
    if (pass.tied.empty()) throw std::logic_error("encoding search: finished without an encoding");
    at.codes = SmallestImage(context, pass.tied);
    out.proven = true;
    out.lowerBound = at.best;
  } else if (pass.finished && !pass.inexact) {
    // Too many ties to settle from the list.
    detail::BranchAndBound second(context, false, false, detail::Ties::SmallestList);
    at.used += second.Split(at.best, effort);
    const auto last = second.Run(at.best, std::max<int64_t>(0, effort - at.used), 0, 1);
    out.spent = last.spent;
    if (!last.codes.empty()) at.codes = last.codes;
    out.proven = last.finished && !last.inexact;
    out.lowerBound = at.best;
  } else {
    out.lowerBound = std::min(at.best, pass.lowerBound);
  }
}

// Random paths an estimate of a search tree takes.
constexpr int32_t kEstimatePaths = 128;

// The branch and bound, seeded by a short local search: two passes for D
// without a reset state (see the top of this file), else one.
Settled ExactSearch(detail::SearchContext& context, FlipFlopKind kind, int64_t effort,
                    std::vector<uint32_t> codes) {
  const int32_t states = context.functions->States();
  detail::Evaluator first(context);
  Incumbent at{first.Cost(codes, detail::kNoCost, false), std::move(codes), 0};
  at.used = first.Work();
  const bool twoPasses = kind == FlipFlopKind::D && context.reset == kNoState;
  const bool complements = context.reset == kNoState;
  // The order states are coded in can change the tree many times over,
  // either way. Up to 12 states, where the search is to finish, it starts
  // from the blended order, which did best on the suite, and takes the
  // other below where an estimate of its tree is clearly smaller.
  const bool choose = twoPasses && states <= 12;
  // The subtrees first, so that a search stopped at any point has their
  // bound.
  detail::BranchAndBound search(
      context, twoPasses, complements,
      twoPasses ? detail::Ties::Collect : detail::Ties::SmallestList,
      choose ? detail::CodingOrder::Blended : detail::CodingOrder::MostLines);
  at.used += search.Split(at.best, effort / 8);
  Settled out;
  out.lowerBound = std::min(at.best, search.Bound());
  context.knownBound = out.lowerBound;
  context.Report(at.best, out.lowerBound, 0);
  const int64_t seedEffort = SeedEffort(states, effort);
  if (!context.Stopped()) {
    const detail::LocalSearchOutcome seed =
        detail::LocalSearch(context, at.codes, std::max<int64_t>(0, seedEffort), states <= 8);
    at.used += seed.work;
    if (seed.best < at.best) {
      at.best = seed.best;
      at.codes = seed.codes;
    }
  }
  detail::BranchAndBound* chosen = &search;
  std::unique_ptr<detail::BranchAndBound> other;
  if (choose && !context.Stopped()) {
    other = std::make_unique<detail::BranchAndBound>(
        context, true, complements, detail::Ties::Collect, detail::CodingOrder::FewestLines);
    const double mine = search.Estimate(at.best, kEstimatePaths, at.used);
    const double theirs = other->Estimate(at.best, kEstimatePaths, at.used);
    if (theirs < 0.8 * mine) {
      at.used += other->Split(at.best, effort / 8);
      if (!context.Stopped()) chosen = other.get();
    }
    if (chosen != other.get()) other.reset();  // its memos are not needed
  }
  const int64_t left = std::max<int64_t>(0, effort - at.used);
  if (context.Stopped()) {
    // Cut before the branch and bound: its subtrees' bound stands.
  } else if (twoPasses) {
    const auto pass = chosen->Run(at.best, left, 0, 1);
    at.used += pass.work;
    out.spent = pass.spent;
    if (!pass.codes.empty() && pass.best < at.best) {
      at.best = pass.best;
      at.codes = Cheapest(context, pass.codes);
    }
    SmallestOfLeastCost(context, pass, effort, at, out);
  } else {
    const auto only = search.Run(at.best, left, 0, 1);
    out.spent = only.spent;
    if (!only.codes.empty()) at.codes = only.codes;
    out.proven = only.finished && !only.inexact;
    out.lowerBound = out.proven ? only.best : std::min(at.best, only.lowerBound);
    if (out.proven && only.codes.empty())
      throw std::logic_error("encoding search: finished without an encoding");
  }
  out.codes = std::move(at.codes);
  return out;
}

// The result of what the search settled on: its covers, built with a
// moment of their own when the search was cut short before they make do
// with what they have, so the limit is kept within a fraction of a second.
EncodingResult Finish(const detail::SearchContext& context, const Settled& settled, bool bounded) {
  detail::SearchContext building = context;
  const StoppedBy cut = context.cut->load();
  if (cut != StoppedBy::Nothing) {
    building.stop = nullptr;
    building.deadline = Clock::now() + std::chrono::milliseconds(100);
    if (cut == StoppedBy::TimeLimit) building.deadline = std::max(building.deadline, context.limit);
  }
  bool coversCut = false;
  EncodingResult r = Build(building, settled.codes, &coversCut);
  // Covers cut short cost more than the search's figure: not a proof, but
  // its bound still holds.
  r.proven = settled.proven && !coversCut;
  r.lowerBound = r.proven ? r.cost : std::min(settled.lowerBound, r.cost);
  if (!bounded) r.lowerBound = SopCost{};
  r.stoppedBy = context.cut->load();
  r.threads = context.threads;
  if (r.stoppedBy == StoppedBy::Nothing && settled.spent && !settled.proven)
    r.stoppedBy = StoppedBy::Effort;
  SelfCheck(*context.functions, context.reset, r);
  return r;
}

}  // namespace

std::optional<EncodingResult> FindBestEncoding(const Machine& machine,
                                               const EncodingOptions& options) {
  if (options.figure == CostFigure::PlaTerms) return detail::FindBestPlaEncoding(machine, options);
  const Clock::time_point began = Clock::now();
  const auto prepared = Prepare(machine, options, options.bits);
  if (!prepared) return std::nullopt;
  const MachineFunctions mf(machine, options.kind, prepared->bits);
  Watch watch;
  detail::SearchContext context = SearchContextFor(mf, prepared->reset, options, began, watch);
  const int64_t effort = EffortSteps(mf, options.effort);
  std::vector<uint32_t> codes = detail::ConstructiveEncoding(mf, context.reset);
  const bool exact = context.exact && options.figure == CostFigure::Literals && mf.States() <= 16 &&
                     mf.Bits() <= 5;
  if (exact) {
    // A tenth of the time limit is left for the covers of what the branch
    // and bound found: cut short, they are the lines' own cubes, at twice
    // the literals on a machine such as kirkman. (The local search beyond,
    // whose covers are cheap, takes its whole limit.)
    if (context.limit != Clock::time_point::max())
      context.deadline = context.start + (context.limit - context.start) * 9 / 10;
    return Finish(context, ExactSearch(context, options.kind, effort, std::move(codes)), true);
  }
  const detail::LocalSearchOutcome found = detail::LocalSearch(context, codes, effort, false);
  Settled settled;
  settled.codes = found.codes;
  settled.spent = found.spent;
  if (options.figure != CostFigure::Literals) return Finish(context, settled, false);
  // No branch and bound here, but the floors that hold under every encoding
  // still bound it from below: where they meet the best found with exact
  // covers, it is the optimum.
  const detail::CostFloors floors(mf, {}, context.threads,
                                  [&context] { return context.Stopped(); });
  std::vector<SopCost> parts(static_cast<size_t>(mf.FunctionCount()));
  settled.lowerBound =
      floors.Raise(std::vector<uint32_t>(static_cast<size_t>(mf.States()), kNoCode), 0, parts);
  // Floors not worked out (too many states or inputs) are no bound at all.
  if (settled.lowerBound == SopCost{}) return Finish(context, settled, false);
  settled.proven = context.exact && !(settled.lowerBound < found.best);
  return Finish(context, settled, true);
}

namespace detail {

std::optional<EncodingResult> LiteralStart(const Machine& machine, const EncodingOptions& options,
                                           int32_t share) {
  const Clock::time_point began = Clock::now();
  const auto prepared = Prepare(machine, options, options.bits);
  if (!prepared) return std::nullopt;
  const MachineFunctions mf(machine, options.kind, prepared->bits);
  // Where the branch and bound's covers are quick its codes are worth
  // their time (on dk512 they save the walk a row).
  if (mf.States() <= 12 || (mf.States() <= 16 && mf.Variables() <= kQuickProofVariables))
    return FindBestEncoding(machine, options);
  Watch watch;
  SearchContext context = SearchContextFor(mf, prepared->reset, options, began, watch);
  // From 13 to 16 states the seed that search starts from.
  const int64_t steps = EffortSteps(mf, options.effort);
  const int64_t effort = mf.States() <= 16 ? SeedEffort(mf.States(), steps) : steps / share;
  const LocalSearchOutcome found =
      LocalSearch(context, ConstructiveEncoding(mf, context.reset), effort, false);
  Settled settled;
  settled.codes = found.codes;
  settled.spent = found.spent;
  return Finish(context, settled, false);
}

}  // namespace detail

namespace {

// Prepare for codes someone gives: nullopt unless they are valid for the
// machine, of the bits asked for (or their own width), and give the reset
// state code 0.
std::optional<Prepared> PrepareGiven(const Machine& machine, const EncodingOptions& options,
                                     const Encoding& encoding) {
  const auto prepared = Prepare(machine, options, options.bits != 0 ? options.bits : encoding.bits);
  if (!prepared || encoding.bits != prepared->bits || !IsValidEncoding(machine, encoding))
    return std::nullopt;
  if (prepared->reset != kNoState && encoding.codes[static_cast<size_t>(prepared->reset)] != 0)
    return std::nullopt;
  return prepared;
}

// Costing given codes searches nothing and has no deadline.
detail::SearchContext GivenCodesContext(const MachineFunctions& mf, int32_t reset) {
  detail::SearchContext context;
  context.functions = &mf;
  context.reset = reset;
  context.exact = mf.TablesFit();
  context.start = Clock::now();
  context.deadline = Clock::time_point::max();
  return context;
}

}  // namespace

std::optional<EncodingResult> detail::CostInGeneral(const Machine& machine,
                                                    const Encoding& encoding,
                                                    const EncodingOptions& options) {
  const auto prepared = PrepareGiven(machine, options, encoding);
  if (!prepared) return std::nullopt;
  const MachineFunctions mf(machine, options.kind, prepared->bits);
  detail::SearchContext context = GivenCodesContext(mf, prepared->reset);
  // The caller's caps cut the covers short too, to the cheaper ones.
  context.stop = options.stop;
  if (options.timeLimitSeconds > 0)
    context.deadline = context.start + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(options.timeLimitSeconds));
  EncodingResult r = Build(context, encoding.codes, nullptr, options.sharedCover);
  r.proven = false;
  r.lowerBound = SopCost{};
  SelfCheck(mf, context.reset, r);
  return r;
}

bool AddSharedCover(const Machine& machine, const EncodingOptions& options,
                    EncodingResult& result) {
  const Encoding& encoding = result.encoding;
  const auto prepared = PrepareGiven(machine, options, encoding);
  if (!prepared) return false;
  const MachineFunctions mf(machine, options.kind, prepared->bits,
                            MachineFunctions::Use::WholeEncodings);
  if (result.kind != options.kind ||
      static_cast<int32_t>(result.nextState.size()) != mf.NextStateCount() ||
      static_cast<int32_t>(result.outputs.size()) != machine.outputCount)
    Defect("the covers are not the machine's functions");
  std::vector<Cover> covers = result.nextState;
  covers.insert(covers.end(), result.outputs.begin(), result.outputs.end());
  for (const Cover& c : covers)
    if (c.variables != mf.Variables()) Defect("cover variable count");
  if (!options.sharedCover) {
    result.pla = detail::PlaFromCovers(covers, mf.Variables());
    result.plaTerms = static_cast<int32_t>(result.pla.rows.size());
    return true;
  }
  const detail::SearchContext context = GivenCodesContext(mf, prepared->reset);
  detail::Evaluator evaluator(context);
  if (evaluator.SharedByTables()) {
    const std::vector<TruthTable> tables = evaluator.FunctionTables(encoding.codes);
    result.pla = evaluator.SharedCover(tables, encoding.codes, covers);
    result.plaTerms = static_cast<int32_t>(result.pla.rows.size());
    CheckSharedCover(mf, result, tables);
    return true;
  }
  const MultiFunction functions = evaluator.Functions(encoding.codes);
  result.pla = evaluator.SharedCover(functions, &covers);
  result.plaTerms = static_cast<int32_t>(result.pla.rows.size());
  CheckSharedCover(mf, result, functions);
  return true;
}

}  // namespace ormelo
