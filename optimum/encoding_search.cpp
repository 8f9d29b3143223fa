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
#include <numeric>
#include <set>
#include <stdexcept>
#include <thread>

#include "optimum/search_internal.h"

namespace ormelo {
namespace detail {

// Does nothing unless both a callback and its mutex are set. The callback runs while the mutex is
// held, so calls from several threads never overlap, but a callback that led back into Report on
// the same context would lock the mutex twice.
void SearchContext::Report(SopCost best, SopCost lowerBound, double closedShare) const {
  if (!progress || progressMutex == nullptr) return;
  std::lock_guard<std::mutex> lock(*progressMutex);
  const Clock::time_point now = Clock::now();
  // lastProgress is shared through the context, so it is read and written only under the lock. The
  // one-second gap therefore holds across all threads together, not per thread.
  if (now < *lastProgress + std::chrono::seconds(1)) return;
  *lastProgress = now;
  EncodingProgress p;
  p.seconds = std::chrono::duration<double>(now - start).count();
  p.best = best;
  p.lowerBound = lowerBound;
  p.closedShare = std::clamp(closedShare, 0.0, 1.0);
  progress(p);
}

// The cost of one table, remembered by its content, so encodings that give the same function share
// one exact minimisation.
SopCost Evaluator::TableCost(const standin::TruthTable& t) {
  bool empty = true, full = true;
  const size_t words = t.on.size();
  for (size_t w = 0; w < words; ++w) {
    empty = empty && t.on[w] == 0;
    full = full && t.on[w] == t.care[w];
  }
  // With no on-point, or with every cared point on, the function can be taken as constant 0 or 1
  // and costs nothing. It skips both the cache and the minimiser.
  if (empty || full) return SopCost{};
  // The key is the variable count, then the on words, then the care words: a table of one word
  // gives a key of three. key_ is a member so that its storage is reused from call to call.
  key_.resize(2 * words + 1);
  key_[0] = static_cast<uint64_t>(t.variables);
  std::copy(t.on.begin(), t.on.end(), key_.begin() + 1);
  std::copy(t.care.begin(), t.care.end(), key_.begin() + 1 + static_cast<ptrdiff_t>(words));
  if (const auto it = cache_.find(key_); it != cache_.end()) return it->second;
  const SopCost cost = standin::ExactMinimumCost(t);
  // Past 1048576 entries the whole cache is dropped, which bounds memory. Costs stay the same and
  // are only worked out again.
  if (cache_.size() > (size_t{1} << 20)) cache_.clear();
  cache_.emplace(key_, cost);
  return cost;
}

// Sums the function costs under the codes. Without perFunction it stops as soon as the sum passes
// limit, so a result above limit may be only a partial sum and says no more than "too dear"; a
// result up to limit is complete. With dual, each D function counts at the cheaper of itself and
// its complement; other flip-flop kinds ignore dual.
SopCost Evaluator::Cost(const std::vector<uint32_t>& codes, SopCost limit, bool dual,
                        std::vector<SopCost>* perFunction) {
  ++evaluations_;
  const MachineFunctions& mf = *context_->functions;
  const int32_t count = mf.FunctionCount();
  const int32_t next = mf.NextStateCount();
  const bool complements = dual && mf.Kind() == FlipFlopKind::D;
  if (perFunction != nullptr) perFunction->clear();
  SopCost total;
  if (context_->exact) {
    mf.Tables(codes, tables_);
    // Outputs first: they are cut earliest by the rows of uncoded states.
    for (int32_t i = 0; i < count; ++i) {
      // Next-state functions are numbered before outputs, so this rotates the order: with 3
      // next-state functions among 5, f runs 3, 4, 0, 1, 2.
      const int32_t f = (i + next) % count;
      const standin::TruthTable& t = tables_[static_cast<size_t>(f)];
      SopCost c = TableCost(t);
      if (complements && f < next) {
        complement_.variables = t.variables;
        complement_.care = t.care;
        complement_.on.resize(t.on.size());
        // Complements only within the cared points, so don't-cares stay free. With care 1110 and
        // on 0110 the complement is 1000.
        for (size_t w = 0; w < t.on.size(); ++w) complement_.on[w] = t.care[w] & ~t.on[w];
        const SopCost flipped = TableCost(complement_);
        if (perFunction != nullptr) perFunction->push_back(flipped);
        c = std::min(c, flipped);
      }
      // For a D function under dual this follows the complement's entry, giving the pair
      // (complement, itself) that Cheapest reads. The second TableCost call is normally just a
      // cache look-up.
      if (perFunction != nullptr) perFunction->push_back(TableCost(t));
      total += c;
      if (total > limit && perFunction == nullptr) return total;
    }
    return total;
  }
  for (int32_t f = 0; f < count; ++f) {
    mf.Cubes(codes, f, on_, off_);
    SopCost c = standin::HeuristicCover(mf.Variables(), on_, off_).Cost();
    if (perFunction != nullptr) perFunction->push_back(c);
    if (complements && f < next) {
      // Swapping the on and off cubes gives the complement. In this branch next-state functions
      // come first and each plain cost precedes its complement, so perFunction has another order
      // than in the table branch.
      const SopCost flipped = standin::HeuristicCover(mf.Variables(), off_, on_).Cost();
      if (perFunction != nullptr) perFunction->push_back(flipped);
      c = std::min(c, flipped);
    }
    total += c;
    if (total > limit && perFunction == nullptr) return total;
  }
  return total;
}

// One cover per function in the order of the function numbers, next-state functions first. Build
// splits the list by that order.
std::vector<Cover> Evaluator::Covers(const std::vector<uint32_t>& codes) {
  const MachineFunctions& mf = *context_->functions;
  std::vector<Cover> covers;
  if (context_->exact) {
    mf.Tables(codes, tables_);
    for (const auto& t : tables_) covers.push_back(standin::ExactMinimumCover(t));
    return covers;
  }
  for (int32_t f = 0; f < mf.FunctionCount(); ++f) {
    mf.Cubes(codes, f, on_, off_);
    covers.push_back(standin::HeuristicCover(mf.Variables(), on_, off_));
  }
  return covers;
}

// For the literal figure this is Cost, which may stop early at limit. For the other figure the
// shared rows must be counted over complete covers, so limit goes unused; rows compare first and
// literals break ties.
Score Evaluator::ScoreOf(const std::vector<uint32_t>& codes, Score limit) {
  if (context_->figure == CostFigure::Literals) return Cost(codes, limit, false);
  const std::vector<Cover> covers = Covers(codes);
  SopCost total;
  for (const Cover& c : covers) total += c.Cost();
  return Score{SharedRows(covers), total.literals};
}

// A product that occurs in several covers counts once, since the set keeps only distinct cubes.
int32_t SharedRows(const std::vector<Cover>& covers) {
  std::set<Cube> rows;
  for (const Cover& c : covers) rows.insert(c.cubes.begin(), c.cubes.end());
  return static_cast<int32_t>(rows.size());
}

// Every renaming of code bits, with complements also every mask, as a map from code to code, the
// identity left out. For 3 bits that is 5 maps, or 6 * 8 - 1 = 47 with complements. Without
// complements each map sends code 0 to itself, so a reset state at 0 stays there.
std::vector<std::vector<uint8_t>> CodeSymmetries(int32_t bits, bool complements) {
  // next_permutation visits every order only when it starts from the sorted one, which iota
  // provides.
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
        // The mask is applied before the bits move. With 2 bits, mask 1 and the two bits swapped,
        // code 0 becomes 1 and then 2. Images are stored in a byte, so bits must not exceed 8.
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

// Everything the result claims, checked against the machine on cubes.
void SelfCheck(const MachineFunctions& mf, int32_t reset, const EncodingResult& r) {
  const Machine& m = mf.GetMachine();
  // This check comes first because the lines below index the codes by state.
  if (r.encoding.bits != mf.Bits() || !IsValidEncoding(m, r.encoding))
    Defect("codes repeat or do not fit");
  if (reset != kNoState && r.encoding.codes[static_cast<size_t>(reset)] != 0)
    Defect("reset state is not 0");
  if (static_cast<int32_t>(r.nextState.size()) != mf.NextStateCount())
    Defect("next-state function count");
  if (static_cast<int32_t>(r.outputs.size()) != m.outputCount) Defect("output count");
  // Joined in the order of the function numbers, next-state functions before outputs, so that
  // covers[f] is the cover of function f.
  std::vector<Cover> covers = r.nextState;
  covers.insert(covers.end(), r.outputs.begin(), r.outputs.end());
  std::vector<Cube> on, off;
  SopCost total;
  for (int32_t f = 0; f < mf.FunctionCount(); ++f) {
    const Cover& c = covers[static_cast<size_t>(f)];
    if (c.variables != mf.Variables()) Defect(mf.Name(f) + " variable count");
    mf.Cubes(r.encoding.codes, f, on, off);
    if (!standin::CoverImplements(c, on, off)) Defect(mf.Name(f) + " differs from the machine");
    total += c.Cost();
  }
  if (total != r.cost) Defect("literal or product count");
  if (detail::SharedRows(covers) != r.plaTerms) Defect("shared row count");
  // The bound may equal the cost without a proof, but a proof requires them to be equal.
  if (r.lowerBound > r.cost) Defect("lower bound above the cost");
  if (r.proven && r.lowerBound != r.cost) Defect("proven but bound below the cost");
}

// Works out covers and cost afresh from the codes instead of taking over a cost the search
// reported. The caller still has to set proven and lowerBound.
EncodingResult Build(const detail::SearchContext& context, const std::vector<uint32_t>& codes) {
  const MachineFunctions& mf = *context.functions;
  detail::Evaluator evaluator(context);
  std::vector<Cover> covers = evaluator.Covers(codes);
  EncodingResult r;
  r.kind = mf.Kind();
  r.encoding.bits = mf.Bits();
  r.encoding.codes = codes;
  r.exactMinimisation = context.exact;
  const auto next = static_cast<ptrdiff_t>(mf.NextStateCount());
  r.nextState.assign(covers.begin(), covers.begin() + next);
  r.outputs.assign(covers.begin() + next, covers.end());
  for (const Cover& c : covers) r.cost += c.Cost();
  r.plaTerms = detail::SharedRows(covers);
  return r;
}

struct Prepared {
  int32_t bits = 0;
  int32_t reset = kNoState;
};

// Settles the code width and reset state, and refuses a machine whose sizes or state indices are
// out of range, so later code can index by them. Zero bits means the fewest that fit, and a reset
// state in the options overrides the machine's.
std::optional<Prepared> Prepare(const Machine& m, const EncodingOptions& o, int32_t bits) {
  const int32_t states = m.StateCount();
  if (states < 1 || m.inputCount < 0 || m.inputCount > kMachineMaxInputs || m.outputCount < 0 ||
      m.outputCount > kMachineMaxOutputs)
    return std::nullopt;
  Prepared p;
  p.bits = bits != 0 ? bits : MinimumCodeBits(states);
  // The width is bounded before it is used as a shift count. Five states need at least 3 bits, as
  // 1 << 2 is only 4.
  if (p.bits < 1 || p.bits > kMachineMaxBits || (int64_t{1} << p.bits) < states)
    return std::nullopt;
  p.reset = o.resetState != kNoState ? o.resetState : m.resetState;
  if (p.reset != kNoState && (p.reset < 0 || p.reset >= states)) return std::nullopt;
  // A target of kNoState is allowed and means no next state is given; a source must be a real
  // state.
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
  // kNoCost as limit and a list to fill make Cost visit every function. The indices below fit the
  // table branch's order, so this needs context.exact.
  evaluator.Cost(codes, detail::kNoCost, true, &per);
  // Outputs come first in per, then per D function its complement and itself.
  const size_t outputs = static_cast<size_t>(mf.FunctionCount() - mf.NextStateCount());
  uint32_t mask = 0;
  for (int32_t j = 0; j < mf.Bits(); ++j) {
    const SopCost flipped = per[outputs + 2 * static_cast<size_t>(j)];
    const SopCost plain = per[outputs + 2 * static_cast<size_t>(j) + 1];
    // Function j belongs to code bit Bits() - 1 - j, highest bit first. If only function 0 of 3 is
    // cheaper complemented, the mask is 4 and code 1 becomes 5. A tie leaves the bit alone, and
    // one mask for all states keeps the codes distinct.
    if (flipped < plain) mask |= 1u << (mf.Bits() - 1 - j);
  }
  for (uint32_t& c : codes) c ^= mask;
  return codes;
}

}  // namespace

std::optional<EncodingResult> FindBestEncoding(const Machine& machine,
                                               const EncodingOptions& options) {
  const auto prepared = Prepare(machine, options, options.bits);
  if (!prepared) return std::nullopt;
  const MachineFunctions mf(machine, options.kind, prepared->bits);
  std::mutex progressMutex;
  Clock::time_point lastProgress = Clock::now();
  detail::SearchContext context;
  // The context only points to mf, the mutex and lastProgress, which live in this call, so nothing
  // may keep using it after the return.
  context.functions = &mf;
  context.reset = prepared->reset;
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of one thread.
  context.threads = options.threads > 0
                        ? options.threads
                        : std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
  context.figure = options.figure;
  context.exact = mf.TablesFit();
  context.start = Clock::now();
  const double limit = std::max(0.0, options.timeLimitSeconds);
  context.deadline = context.start + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(limit));
  context.stop = options.stop;
  context.progress = options.progress;
  context.progressMutex = &progressMutex;
  context.lastProgress = &lastProgress;

  const int32_t states = mf.States();
  const std::vector<uint32_t> start = detail::ConstructiveEncoding(mf, context.reset);
  // Narrower than context.exact, which only says that functions are minimised from tables. A
  // machine of 17 states may have that and still get the local search alone.
  const bool exact =
      context.exact && options.figure == CostFigure::Literals && states <= 16 && mf.Bits() <= 5;
  std::vector<uint32_t> codes;
  bool proven = false;
  SopCost lowerBound;
  if (exact) {
    const bool climbOnly = states <= 8;
    const double share = states <= 12 ? 0.05 : 0.4;
    // The seed search gets a share of the limit, at most 5 seconds. With a limit of 60, ten states
    // get 3 seconds, and fourteen get 5 because 0.4 * 60 = 24 is capped.
    const Clock::time_point localDeadline =
        std::min(context.deadline,
                 context.start + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(std::min(limit * share, 5.0))));
    const detail::LocalSearchOutcome seed =
        detail::LocalSearch(context, start, localDeadline, climbOnly);
    codes = seed.codes;
    SopCost best = seed.best;
    // A seed that comes back without a cost is costed here, so that branch and bound starts from a
    // bound its codes really reach.
    if (best == detail::kNoCost)
      best = detail::Evaluator(context).Cost(codes, detail::kNoCost, false);
    const bool twoPasses = options.kind == FlipFlopKind::D && context.reset == kNoState;
    // With a reset state fixed at 0, a complement would move it to another code, so only bit
    // permutations count as symmetries then.
    const bool complements = context.reset == kNoState;
    if (twoPasses) {
      const auto first = detail::BranchAndBound(context, true, true, false, best, 0, 0.5);
      if (!first.codes.empty() && first.best < best) {
        best = first.best;
        // The first pass costs codes at their best complement, so its codes as they stand may cost
        // more than first.best. Cheapest turns them into codes that reach it.
        codes = Cheapest(context, first.codes);
      }
      // A finished first pass settles the least cost, so best is a valid bound even if the second
      // pass runs out of time. proven waits for the second pass, which settles the code list too.
      if (first.finished) {
        const auto second = detail::BranchAndBound(context, false, false, true, best, 0.5, 0.5);
        if (!second.codes.empty()) codes = second.codes;
        proven = second.finished;
        lowerBound = best;
      } else {
        lowerBound = std::min(best, first.lowerBound);
      }
    } else {
      const auto only = detail::BranchAndBound(context, false, complements, true, best, 0, 1);
      if (!only.codes.empty()) codes = only.codes;
      proven = only.finished;
      lowerBound = proven ? only.best : std::min(only.best, only.lowerBound);
      // A finished search must have met an encoding at the least cost, even when the seed already
      // had that cost.
      if (proven && only.codes.empty())
        throw std::logic_error("encoding search: finished without an encoding");
    }
  } else {
    const detail::LocalSearchOutcome found =
        detail::LocalSearch(context, start, context.deadline, false);
    codes = found.codes;
  }
  EncodingResult r = Build(context, codes);
  r.proven = proven;
  // The minimum keeps the bound from exceeding the rebuilt cost, which SelfCheck would reject.
  r.lowerBound = proven ? r.cost : std::min(lowerBound, r.cost);
  if (!exact) r.lowerBound = SopCost{};
  SelfCheck(mf, context.reset, r);
  return r;
}

// Costs given codes without searching, so the result is never proven and its bound stays empty. It
// gives nullopt when the widths disagree, the codes are not valid or the reset state's code is not
// 0.
std::optional<EncodingResult> CostEncoding(const Machine& machine, const Encoding& encoding,
                                           const EncodingOptions& options) {
  const auto prepared = Prepare(machine, options, options.bits != 0 ? options.bits : encoding.bits);
  if (!prepared || encoding.bits != prepared->bits || !IsValidEncoding(machine, encoding))
    return std::nullopt;
  if (prepared->reset != kNoState && encoding.codes[static_cast<size_t>(prepared->reset)] != 0)
    return std::nullopt;
  const MachineFunctions mf(machine, options.kind, prepared->bits);
  detail::SearchContext context;
  context.functions = &mf;
  context.reset = prepared->reset;
  context.exact = mf.TablesFit();
  context.start = Clock::now();
  context.deadline = Clock::time_point::max();
  EncodingResult r = Build(context, encoding.codes);
  r.proven = false;
  r.lowerBound = SopCost{};
  SelfCheck(mf, context.reset, r);
  return r;
}

}  // namespace ormelo
