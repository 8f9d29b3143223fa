#pragma once

// The best encoding of a machine of any shape: branch and bound over code
// assignments where it can finish (the result is then proven optimal), the
// best found within a time limit where it cannot; the search is in
// general/. Also the options and results both parts share.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "logic/cube.h"
#include "logic/sop.h"
#include "model/machine.h"
#include "optimum/flip_flops.h"

namespace ormelo {

// The figure the search minimises.
enum class CostFigure {
  Literals,  // total literals of the single-output exact minimum covers, then products
  PlaTerms,  // rows of one shared multi-output cover of every function
};

// Under CostFigure::PlaTerms, best is (rows, input literals) and lowerBound
// (rows, 0), zero where there is none yet.
struct EncodingProgress {
  double seconds = 0;
  SopCost best;
  SopCost lowerBound;
  double closedShare = 0;  // 0..1 of the search space closed
};

// What ended a search before it finished, if anything. Effort is counted
// work, so a search it ends gives the same result on every run and thread
// count; the clock and an outside stop do not.
enum class StoppedBy {
  Nothing,    // the search ran to its end
  Effort,     // the work allowed was spent
  TimeLimit,  // timeLimitSeconds passed
  Interrupt,  // stop was set
};

// The work a search may do unless told otherwise: enough to prove every
// machine of up to 12 states the suite has, and a few seconds to some tens
// of seconds on larger ones.
inline constexpr int64_t kDefaultEffort = 8000;

struct EncodingOptions {
  FlipFlopKind kind = FlipFlopKind::D;
  // With a reset state (the machine's, or this one when set), only
  // encodings that give it the all-zero code count.
  int32_t resetState = kNoState;
  int32_t bits = 0;  // 0: MinimumCodeBits of the state count
  // The search's work, in units of about a million elementary steps
  // counted the same way on every run (at least 1).
  int64_t effort = kDefaultEffort;
  // A cap on the time as well (0: none). A search it cuts short may give
  // another result on another run.
  double timeLimitSeconds = 0;
  int32_t threads = 0;  // 0: every core
  CostFigure figure = CostFigure::Literals;
  // Set from outside (Ctrl-C): stops the search as the time limit does.
  const std::atomic<bool>* stop = nullptr;
  // Called now and then from the search, from one thread at a time.
  std::function<void(const EncodingProgress&)> progress;
  // CostEncoding only: false leaves the shared cover unminimised, the
  // single covers' products side by side, for callers that want the
  // covers or their literals alone (most of the time of costing goes
  // into it).
  bool sharedCover = true;
};

struct EncodingResult {
  FlipFlopKind kind = FlipFlopKind::D;
  Encoding encoding;
  // Over the variables u1..uk x1..xK: D1..DK, T1..TK, or J1, K1, J2, K2, ...
  std::vector<Cover> nextState;
  std::vector<Cover> outputs;  // Z1..Zm
  SopCost cost;                // of every cover above
  int32_t plaTerms = 0;        // rows of the shared multi-output cover
  // That cover: its functions in the order of nextState then outputs.
  PlaCover pla;
  // The figure the search minimised, which proven and the bounds speak of.
  CostFigure figure = CostFigure::Literals;
  // The exact search finished: the figure is the least there is and the
  // code list the smallest of that figure. For literals up to 16 states and
  // 5 bits, for PLA terms where the encodings are few (up to 8 states at
  // the least code length), with every function within the exact
  // minimiser's budget.
  bool proven = true;
  // No encoding costs less; == cost when proven; zero where the search had
  // no bound (beyond 16 states, or the PLA figure).
  SopCost lowerBound;
  // Under the PLA figure: no encoding's shared cover has fewer rows; ==
  // plaTerms when proven, zero where no bound was computed.
  int32_t plaLowerBound = 0;
  // Every cover is an exact minimum; else some are heuristic covers.
  bool exactMinimisation = true;
  StoppedBy stoppedBy = StoppedBy::Nothing;
  // The threads the search was given (1 where nothing was searched).
  int32_t threads = 1;
};

// nullopt when the machine has no state, the bits cannot hold its states or
// exceed kMachineMaxBits, or the reset state is out of range.
// Throws std::logic_error if the result fails its own check against the
// machine: that is a defect, never an answer.
std::optional<EncodingResult> FindBestEncoding(const Machine& machine,
                                               const EncodingOptions& options = {});

// What the given codes cost: the covers, cost, plaTerms and shared cover of
// that encoding, self-checked like a search result; proven is false and
// lowerBound zero, since nothing was searched. For a machine FindOptimum
// takes, under three bits, the covers are the ones it would give those
// codes; for any other, the ones FindBestEncoding would. Only kind,
// resetState, bits (0: the encoding's width) and sharedCover of the
// options are used. nullopt when the encoding is not valid for the machine or does
// not give the reset state code 0.
std::optional<EncodingResult> CostEncoding(const Machine& machine, const Encoding& encoding,
                                           const EncodingOptions& options = {});

// The shared cover of a result that has its encoding and single covers
// (nextState, outputs) but no pla yet, such as FindOptimum's: sets pla and
// plaTerms as CostEncoding would from those covers, which are not
// minimised again. The shared cover is checked against the machine; the
// single covers only as far as they enter it. Of the options only kind,
// resetState, bits and sharedCover are used, as for CostEncoding; false where
// CostEncoding gives nullopt. Throws std::logic_error for covers that do
// not fit the machine or a shared cover that does not implement it.
bool AddSharedCover(const Machine& machine, const EncodingOptions& options, EncodingResult& result);

}  // namespace ormelo
