#pragma once

// Inside optimum/: what the branch and bound, the local search and
// FindBestEncoding share.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "logic/sop.h"
#include "optimum/encoding_search.h"
#include "optimum/general/machine_functions.h"

namespace ormelo::detail {

using Clock = std::chrono::steady_clock;

inline constexpr SopCost kNoCost{1 << 30, 1 << 30};

// What the searches rank encodings by: (literals, products), or for the
// PLA figure (rows, literals).
using Score = SopCost;

// Steps of counted work (Evaluator::Work) in one unit of effort.
inline constexpr int64_t kStepsPerEffort = int64_t{1} << 20;

struct SearchContext {
  const MachineFunctions* functions = nullptr;
  int32_t reset = kNoState;
  int32_t threads = 1;
  CostFigure figure = CostFigure::Literals;
  bool exact = true;  // exact minimisation; else the heuristic on cubes
  Clock::time_point start;
  Clock::time_point deadline = Clock::time_point::max();
  // The time limit itself; the search's deadline comes before it, so the
  // covers of what it found are minimised in time.
  Clock::time_point limit = Clock::time_point::max();
  const std::atomic<bool>* stop = nullptr;
  // The best lower bound known so far, for the progress line.
  SopCost knownBound;
  // Why the clock or the stop flag cut the search, once one did.
  std::atomic<StoppedBy>* cut = nullptr;
  std::function<void(const EncodingProgress&)> progress;
  std::mutex* progressMutex = nullptr;
  Clock::time_point* lastProgress = nullptr;

  // Whether the time limit or the stop flag ends the search now; the first
  // reason seen is kept in cut.
  bool Stopped() const;
  // Reports at most about once a second, from one thread at a time.
  void Report(SopCost best, SopCost lowerBound, double closedShare) const;
};

// What a search node knows of its functions' minimum covers: for function f
// and polarity p (1: complemented) at slot 2f + p, the function a minimum
// cover realises, as truth-table words (words per slot), and that cover's
// cost, kNoCost where none is known. Past the words kept (words 0) only
// least is.
struct CoverWitnesses {
  size_t words = 0;
  std::vector<uint64_t> masks;
  std::vector<SopCost> costs;
  // Each slot's cost at least, known or not (empty: none known).
  std::vector<SopCost> least;
  // The work charged for each known cover, charged again where it is taken.
  std::vector<int64_t> work;
};

// Costs of whole or partial encodings, memoised per function. One per thread.
class Evaluator {
 public:
  explicit Evaluator(const SearchContext& context)
      : context_(&context), stopped_([c = &context] { return c->Stopped(); }) {}

  // The sum of the functions' least costs under codes (kNoCode: uncoded),
  // given up as soon as it exceeds limit. With dual, each D function counts
  // the cheaper of itself and its complement, which complementing its bit
  // would give. perFunction, when given, receives each function's cost and,
  // for D under dual, the cost of the complement after it (2 per D).
  SopCost Cost(const std::vector<uint32_t>& codes, SopCost limit, bool dual,
               std::vector<SopCost>* perFunction = nullptr);

  // The same for a child of a search node whose functions cost `base` each
  // (the cheaper polarity under dual): with more cared points a function
  // costs no less, so the functions not yet minimised count at their base
  // and the sum is given up early. parts receives each function's cost as
  // far as it got, never below its base (a bound of it as well).
  SopCost Bound(const std::vector<uint32_t>& codes, SopCost limit, bool dual,
                const std::vector<SopCost>& base, std::vector<SopCost>& parts);
  // The same, given the parent node's covers: a child only cares about more
  // points, so where a parent's minimum cover still fits the child's
  // function, its cost is the child's minimum with no minimising. child
  // receives the covers known under codes: none for a whole encoding, which
  // has no children, nor past the limit; past kWitnessWords table words only
  // their least costs. Of a D bit under dual the polarity that was cheaper
  // goes first, and the other is not minimised where it cannot be cheaper.
  SopCost Bound(const std::vector<uint32_t>& codes, SopCost limit, bool dual,
                const std::vector<SopCost>& base, std::vector<SopCost>& parts,
                const CoverWitnesses& parent, CoverWitnesses& child);

  // The search figure of a whole encoding: Cost for literals, or (rows of
  // the shared cover, literals) for PLA terms.
  Score ScoreOf(const std::vector<uint32_t>& codes, Score limit);

  // Each function's cover under a whole encoding.
  std::vector<Cover> Covers(const std::vector<uint32_t>& codes);
  // Every function under a whole encoding, for the multi-output minimiser.
  MultiFunction Functions(const std::vector<uint32_t>& codes);
  // A shared cover of Functions(codes): the multi-output minimiser's, or,
  // for the result (given its single covers), those covers' products when
  // they need fewer rows.
  PlaCover SharedCover(const MultiFunction& functions, const std::vector<Cover>* single);

  // Whether the result's shared cover is made and checked on truth tables:
  // few variables, and every transition's input within the inputs.
  bool SharedByTables() const;
  // Every function under a whole encoding as a truth table, from the same
  // cubes as Functions. Needs SharedByTables().
  std::vector<TruthTable> FunctionTables(const std::vector<uint32_t>& codes);
  // SharedCover(Functions(codes), &single) from the tables: the exact
  // cover needs no complemented cubes, the fallback builds them.
  PlaCover SharedCover(const std::vector<TruthTable>& tables, const std::vector<uint32_t>& codes,
                       const std::vector<Cover>& single);

  int64_t Evaluations() const { return evaluations_; }
  // Steps of work so far, counted from what was computed (never from what
  // the memo saved), so the same calls give the same count on any thread.
  int64_t Work() const { return work_; }
  // Counts steps done outside the evaluator on its behalf.
  void Charge(int64_t steps) { work_ += steps; }
  // Whether some function went past the exact minimiser's budget.
  bool Inexact() const { return inexact_; }
  // Whether the clock or the stop flag cut the covers short.
  bool Cut() const { return cut_; }
  // From now on covers get the search's small budget, and no exact shared
  // cover is tried: for a result wanted at once.
  void Hurry() { hurry_ = true; }
  // The context's Stopped, for a StopScope.
  const std::function<bool()>& StopCheck() const { return stopped_; }

 private:
  // The memo: slots of a power of two words, aligned, from a slot's first
  // word: the table's 128-bit fingerprint; its least cost (16 bits each),
  // the minimiser's work (charged on every look-up) and whether the cover
  // follows; then that cover's words. A small cover keeps a look-up within
  // one cache line. Slots a thread: from 2^12, doubled while over half
  // full, up to 2^17 or kMemoBytes, so a small search does not pay for a
  // large one's memo; a new table takes the slot its fingerprint picks.
  // Most tables that come again come soon (a sibling's, a parent's): eight
  // times the slots saved 1-3 % of the minimisations on the suite.
  static constexpr size_t kMemoSlots = size_t{1} << 17;
  static constexpr size_t kFirstMemoSlots = size_t{1} << 12;
  uint64_t* MemoSlotFor(uint64_t a);
  // Covers are kept, in the memo and the nodes, for tables of at most this
  // many words (ten variables); beyond, a slot's cover would outweigh it.
  static constexpr size_t kWitnessWords = 16;
  // The memo's bytes a thread at most, its covers included.
  static constexpr size_t kMemoBytes = size_t{8} << 20;
  // The words of a cover in a memo slot and a node: 0 where none are kept.
  size_t WitnessWords();
  // One function and polarity of Bound: the parent's cover where it fits
  // t, else t's cost, whose cover (if found) goes to the child.
  SopCost WitnessedCost(const TruthTable& t, const std::vector<uint32_t>& codes, int32_t function,
                        bool complemented, bool whole, const CoverWitnesses& parent,
                        CoverWitnesses* child, size_t slot);

  // Work the exact minimiser may spend on one function while searching, and
  // on one cover of the result.
  static constexpr int64_t kSearchBudget = 20000;
  static constexpr int64_t kCoverBudget = 400000;
  // The result's one exact shared cover: kirkman's takes about 1e7.
  static constexpr int64_t kSharedCoverBudget = 20000000;
  int64_t CoverBudget() const { return hurry_ ? kSearchBudget : kCoverBudget; }

  // order_: the functions in the order Bound takes them, outputs first.
  void TakingOrder();
  SopCost TableCost(const TruthTable& t, const std::vector<uint32_t>& codes, int32_t function,
                    bool complemented, bool whole, uint64_t* cover = nullptr);
  SopCost HeuristicCost(const std::vector<uint32_t>& codes, int32_t function, bool complemented);
  // Function f's cost, the cheaper polarity under complements.
  SopCost FunctionCost(const std::vector<uint32_t>& codes, int32_t f, bool complements, bool whole,
                       SopCost* plain, SopCost* flipped);

  const SearchContext* context_;
  std::function<bool()> stopped_;
  std::vector<TruthTable> tables_;
  TruthTable complement_;
  std::vector<uint64_t> memo_;  // a cache line more, for the alignment
  uint64_t* memoSlots_ = nullptr;
  size_t memoSize_ = 0;    // slots
  size_t memoStride_ = 0;  // words a slot
  size_t memoFilled_ = 0;
  int64_t witnessWords_ = -1;   // WitnessWords(), once known
  OnOffFunction cubes_;         // working memory for one function's cubes
  std::vector<int32_t> order_;  // the functions in the order Bound takes them
  std::vector<int32_t> later_;  // those it takes last
  ExactMinimiser exact_;
  Cover found_;  // the last cover TableCost found, its room kept
  int64_t evaluations_ = 0;
  int64_t work_ = 0;
  bool inexact_ = false;
  bool cut_ = false;
  bool hurry_ = false;
};

// One shared cover of all the functions from their single covers: equal
// products share a row.
PlaCover PlaFromCovers(const std::vector<Cover>& covers, int32_t variables);

// The bit permutations, with or without complements, each as a code map.
std::vector<std::vector<uint8_t>> CodeSymmetries(int32_t bits, bool complements);

// Whether giving the next state code c keeps a partial encoding the least
// of its orbit under the symmetries (of `all`) that fixed it so far; those
// that still fix it go to `kept`.
inline bool CanonicalNext(const std::vector<std::vector<uint8_t>>& all,
                          const std::vector<uint16_t>& fixing, uint32_t c,
                          std::vector<uint16_t>& kept) {
  for (const uint16_t g : fixing) {
    const uint32_t image = all[g][c];
    if (image < c) return false;
    if (image == c) kept.push_back(g);
  }
  return true;
}

struct BranchAndBoundOutcome {
  bool finished = false;
  bool spent = false;  // the effort ran out
  SopCost best = kNoCost;
  std::vector<uint32_t> codes;  // empty when nothing beat the start
  // Under Ties::Collect: every leaf of the best cost, unless there were too
  // many (overflow).
  std::vector<std::vector<uint32_t>> tied;
  bool overflow = false;
  bool inexact = false;  // some function went past the exact budget: not a proof
  SopCost lowerBound;
  int64_t work = 0;
};

// Which state is coded next (unless it must be in index order): the one
// with most lines to those coded, of those the one with most lines in all
// (MostLines) or fewest (FewestLines); or the one where lines to those
// coded count twice and the others once (Blended).
enum class CodingOrder { MostLines, FewestLines, Blended };

enum class Ties {
  None,          // only strictly cheaper than the start
  Collect,       // every leaf of the least cost, as far as the start allows
  SmallestList,  // the smallest code list of the least cost
};

// Exact search over encodings up to the symmetries given. With dual, D
// costs are counted up to complements (see Evaluator::Cost) and a leaf
// stands for its cheapest complement.
//
// Split first cuts the tree into subtrees, as many whatever the threads,
// and gives the least of their bounds: a lower bound of the whole from the
// start. Run then searches them within `effort` steps; every subtree's
// share of the work and the best it is measured against depend only on
// the subtrees before it, so the outcome is the same on any thread count.
class BranchAndBound {
 public:
  BranchAndBound(const SearchContext& context, bool dual, bool complements, Ties ties,
                 CodingOrder way = CodingOrder::MostLines);
  ~BranchAndBound();
  BranchAndBound(const BranchAndBound&) = delete;
  BranchAndBound& operator=(const BranchAndBound&) = delete;

  // Subtrees whose bound is above start (Ties::None: not below) are left
  // out. Returns the steps it took; nothing more once stopped.
  int64_t Split(SopCost start, int64_t effort);
  // The least bound of the subtrees (kNoCost: none left), valid once Split
  // ran: no encoding the start does not beat costs less.
  SopCost Bound() const;
  // An estimate of the nodes the search below start visits, from `paths`
  // random paths; work grows by the steps it took (the floors' included).
  double Estimate(SopCost start, int32_t paths, int64_t& work);
  BranchAndBoundOutcome Run(SopCost start, int64_t effort, double shareBefore, double shareWeight);

 private:
  class Search;
  Search* search_;
};

struct LocalSearchOutcome {
  Score best = kNoCost;
  std::vector<uint32_t> codes;
  int64_t work = 0;
  bool spent = false;  // the effort ran out before the search settled
};

// A first encoding that puts states whose transitions meet on codes near
// each other.
std::vector<uint32_t> ConstructiveEncoding(const MachineFunctions& functions, int32_t reset);

// Swaps and moves to free codes from start within `effort` steps: a
// descent, then (without climbOnly) rounds of walks from the best so far,
// a fixed number a round whatever the threads, merged in walk order, so
// the outcome is the same on any thread count.
LocalSearchOutcome LocalSearch(const SearchContext& context, const std::vector<uint32_t>& start,
                               int64_t effort, bool climbOnly);

}  // namespace ormelo::detail
