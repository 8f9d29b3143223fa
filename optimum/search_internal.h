#pragma once

// Inside optimum/: what the branch and bound, the local search and
// FindBestEncoding share.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "optimum/encoding_search.h"
#include "optimum/machine_functions.h"
#include "optimum/minimiser_stand_in.h"

namespace ormelo::detail {

using Clock = std::chrono::steady_clock;

inline constexpr SopCost kNoCost{1 << 30, 1 << 30};

// What the searches rank encodings by: (literals, products), or for the
// PLA figure (rows, literals).
using Score = SopCost;

struct SearchContext {
  const MachineFunctions* functions = nullptr;
  int32_t reset = kNoState;
  int32_t threads = 1;
  CostFigure figure = CostFigure::Literals;
  bool exact = true;  // exact minimisation; else the heuristic on cubes
  Clock::time_point start;
  Clock::time_point deadline;
  const std::atomic<bool>* stop = nullptr;
  std::function<void(const EncodingProgress&)> progress;
  std::mutex* progressMutex = nullptr;
  Clock::time_point* lastProgress = nullptr;

  bool Stopped() const {
    return (stop != nullptr && stop->load(std::memory_order_relaxed)) || Clock::now() >= deadline;
  }
  // Reports at most about once a second, from one thread at a time.
  void Report(SopCost best, SopCost lowerBound, double closedShare) const;
};

// Costs of whole or partial encodings, memoised per function. One per thread.
class Evaluator {
 public:
  explicit Evaluator(const SearchContext& context) : context_(&context) {}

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
  // far as it got.
  SopCost Bound(const std::vector<uint32_t>& codes, SopCost limit, bool dual,
                const std::vector<SopCost>& base, std::vector<SopCost>& parts);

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
  // Whether some function went past the exact minimiser's budget.
  bool Inexact() const { return inexact_; }

 private:
  struct KeyHash {
    size_t operator()(const std::vector<uint64_t>& k) const {
      uint64_t h = 0x9E3779B97F4A7C15ull ^ k.size();
      for (uint64_t w : k) {
        h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xFF51AFD7ED558CCDull;
      }
      return static_cast<size_t>(h ^ (h >> 33));
    }
  };

  // Work the exact minimiser may spend on one function while searching, and
  // on one cover of the result.
  static constexpr int64_t kSearchBudget = 20000;
  static constexpr int64_t kCoverBudget = 400000;

  SopCost TableCost(const TruthTable& t, const std::vector<uint32_t>& codes, int32_t function,
                    bool complemented, bool whole);
  SopCost HeuristicCost(const std::vector<uint32_t>& codes, int32_t function, bool complemented);
  // Function f's cost, the cheaper polarity under complements.
  SopCost FunctionCost(const std::vector<uint32_t>& codes, int32_t f, bool complements, bool whole,
                       SopCost* plain, SopCost* flipped);

  const SearchContext* context_;
  std::vector<TruthTable> tables_;
  TruthTable complement_;
  std::vector<uint64_t> key_;
  std::unordered_map<std::vector<uint64_t>, SopCost, KeyHash> cache_;
  std::vector<Cube> on_, off_;
  ExactMinimiser exact_;
  int64_t evaluations_ = 0;
  bool inexact_ = false;
};

// One shared cover of all the functions from their single covers: equal
// products share a row.
PlaCover PlaFromCovers(const std::vector<Cover>& covers, int32_t variables);

// The bit permutations, with or without complements, each as a code map.
std::vector<std::vector<uint8_t>> CodeSymmetries(int32_t bits, bool complements);

struct BranchAndBoundOutcome {
  bool finished = false;
  SopCost best = kNoCost;
  std::vector<uint32_t> codes;  // empty when nothing beat the start
  // Under Ties::Collect: every leaf of the best cost, unless there were too
  // many (overflow).
  std::vector<std::vector<uint32_t>> tied;
  bool overflow = false;
  bool inexact = false;  // some function went past the exact budget: not a proof
  SopCost lowerBound;
  int64_t nodes = 0;
};

enum class Ties {
  None,          // only strictly cheaper than the start
  Collect,       // every leaf of the least cost, as far as the start allows
  SmallestList,  // the smallest code list of the least cost
};

// Exact search over encodings up to the symmetries given. With dual, D
// costs are counted up to complements (see Evaluator::Cost) and a leaf
// stands for its cheapest complement.
BranchAndBoundOutcome BranchAndBound(const SearchContext& context, bool dual, bool complements,
                                     Ties ties, SopCost start, double shareBefore,
                                     double shareWeight);

struct LocalSearchOutcome {
  Score best = kNoCost;
  std::vector<uint32_t> codes;
};

// A first encoding that puts states whose transitions meet on codes near
// each other.
std::vector<uint32_t> ConstructiveEncoding(const MachineFunctions& functions, int32_t reset);

// Swaps and moves to free codes from start, on every thread until the
// deadline; with climbOnly, one thread stops at the first local optimum.
// A positive patience also stops it that many seconds after the last
// improvement.
LocalSearchOutcome LocalSearch(const SearchContext& context, const std::vector<uint32_t>& start,
                               Clock::time_point deadline, bool climbOnly,
                               double patienceSeconds = 0);

}  // namespace ormelo::detail
