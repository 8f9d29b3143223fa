// Branch and bound over code assignments, one state after another, codes
// in ascending order. A partial assignment is explored only if no symmetry
// maps it to a smaller one (orderly generation): the symmetries that fix
// the prefix so far are kept, and a new code is refused when one of them
// maps it lower. The bound is the cost of the functions with every uncoded
// state a don't-care.
//
// The work is split into the subtrees at the first depth that gives enough
// of them, numbered in code-list order. For the smallest code list, states
// go in index order, so leaves come in code-list order, and the incumbent
// is the pair (cost, subtree number) packed in one word: a subtree is cut
// when its bound and number cannot beat it.
//
// Subtrees are taken lowest bound first. Each is searched against the best
// of the start and of the subtrees at least kLag places before it, and
// within a share of the effort those same subtrees left: so what a subtree
// does never depends on which thread ran it or when, and every thread
// count gives the same outcome, cut by the effort or not.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>

#include "logic/stop.h"
#include "optimum/general/lower_bounds.h"
#include "optimum/general/search_internal.h"

namespace ormelo::detail {
namespace {

constexpr int kFieldBits = 20;
constexpr uint64_t kFieldMax = (uint64_t{1} << kFieldBits) - 1;
constexpr int kItemBits = 24;
constexpr uint64_t kLastItem = (uint64_t{1} << kItemBits) - 1;

uint64_t Pack(SopCost c, uint64_t item) {
  const uint64_t lits = std::min<uint64_t>(static_cast<uint64_t>(c.literals), kFieldMax);
  const uint64_t prods = std::min<uint64_t>(static_cast<uint64_t>(c.products), kFieldMax);
  return lits << (kFieldBits + kItemBits) | prods << kItemBits | item;
}

SopCost UnpackCost(uint64_t packed) {
  const auto lits = static_cast<int32_t>(packed >> (kFieldBits + kItemBits));
  const auto prods = static_cast<int32_t>((packed >> kItemBits) & kFieldMax);
  if (static_cast<uint64_t>(lits) == kFieldMax) return kNoCost;
  return SopCost{lits, prods};
}

// The order states get their codes in. For the smallest code list it must
// be the states' own; otherwise each next state is the one with most lines
// to those already coded, which tightens the bounds early (see
// CodingOrder for the ties).
std::vector<int32_t> StateOrder(const MachineFunctions& functions, int32_t reset, bool byIndex,
                                CodingOrder way) {
  const int32_t states = functions.States();
  std::vector<int32_t> order;
  if (byIndex) {
    for (int32_t s = 0; s < states; ++s) order.push_back(s);
    return order;
  }
  std::vector<std::vector<int64_t>> lines(static_cast<size_t>(states),
                                          std::vector<int64_t>(static_cast<size_t>(states), 0));
  std::vector<int64_t> total(static_cast<size_t>(states), 0);
  for (const Transition& t : functions.GetMachine().transitions) {
    if (t.to == kNoState) continue;
    lines[static_cast<size_t>(t.from)][static_cast<size_t>(t.to)] += 1;
    lines[static_cast<size_t>(t.to)][static_cast<size_t>(t.from)] += 1;
    total[static_cast<size_t>(t.from)] += 1;
    total[static_cast<size_t>(t.to)] += 1;
  }
  std::vector<int64_t> pull(static_cast<size_t>(states), 0);
  std::vector<bool> placed(static_cast<size_t>(states), false);
  for (int32_t k = 0; k < states; ++k) {
    int32_t pick = kNoState;
    for (int32_t s = 0; s < states; ++s) {
      if (placed[static_cast<size_t>(s)]) continue;
      if (k == 0 && reset != kNoState) {
        pick = reset;
        break;
      }
      const auto key = [&](int32_t x) {
        const int64_t t = total[static_cast<size_t>(x)];
        const int64_t p = pull[static_cast<size_t>(x)];
        if (way == CodingOrder::Blended) return std::pair(2 * p + t, int64_t{0});
        return std::pair(p, way == CodingOrder::FewestLines ? -t : t);
      };
      if (pick == kNoState || key(s) > key(pick)) pick = s;
    }
    placed[static_cast<size_t>(pick)] = true;
    order.push_back(pick);
    for (int32_t s = 0; s < states; ++s)
      pull[static_cast<size_t>(s)] += lines[static_cast<size_t>(s)][static_cast<size_t>(pick)];
  }
  return order;
}

struct Node {
  std::vector<uint32_t> codes;
  std::vector<uint16_t> symmetries;  // those that fix the codes so far
  uint32_t used = 0;
  int32_t depth = 0;
  SopCost bound;
  std::vector<SopCost> parts;  // per function
  CoverWitnesses covers;       // its functions' minimum covers, where known
};

// Subtrees wanted, whatever the threads; how far behind a subtree the best
// it is measured against may lag.
constexpr size_t kItems = 1024;
constexpr size_t kLag = 16;
constexpr size_t kMostTied = 4096;

// One subtree's search: what it is measured against and what it found.
struct ItemRun {
  uint64_t incumbent = 0;  // packed, the best it knows
  uint64_t id = 0;
  int64_t cap = 0;  // steps it may take
  int64_t begin = 0;
  bool started = false;
  bool found = false;  // codes hold a leaf of the incumbent
  std::vector<uint32_t> codes;
  std::vector<std::vector<uint32_t>> tied;
  bool overflow = false;
  bool spent = false;  // stopped by its cap
  bool done = false;   // searched to its end
  int64_t work = 0;
  int64_t nodes = 0;
};

}  // namespace

class BranchAndBound::Search {
 public:
  Search(const SearchContext& context, bool dual, bool complements, Ties ties, CodingOrder way)
      : context_(context),
        functions_(*context.functions),
        dual_(dual),
        ties_(ties),
        symmetries_(CodeSymmetries(functions_.Bits(), complements)),
        order_(StateOrder(functions_, context.reset, ties == Ties::SmallestList, way)),
        floors_(functions_, order_, context.threads, [c = &context] { return c->Stopped(); }) {
    for (int32_t t = 0; t < std::max(1, context.threads); ++t)
      evaluators_.push_back(std::make_unique<Evaluator>(context));
  }

  int64_t Split(SopCost start, int64_t effort) {
    Node root = Root();
    root.bound = floors_.Raise(root.codes, 0, root.parts);
    items_ = {std::move(root)};
    int64_t work = 0;
    while (items_.size() < kItems && items_.front().depth < functions_.States() && work < effort) {
      if (!ExpandLevel(start, work) || items_.empty()) break;
    }
    for (const auto& e : evaluators_) inexact_ = inexact_ || e->Inexact();
    if (!floorsCounted_) work += floors_.Work();
    floorsCounted_ = true;
    return work;
  }

  // Knuth's estimate of the nodes below the root whose bound start does not
  // rule out: the mean over random paths of the sums of the products of
  // the open children on the way. On one evaluator, with fixed choices, so
  // it and its work are the same on any thread count.
  double Estimate(SopCost start, int32_t paths, int64_t& work) {
    Evaluator& evaluator = *evaluators_.front();
    const int64_t before = evaluator.Work();
    double sum = 0;
    std::vector<Node> open;
    for (int32_t p = 0; p < paths; ++p) {
      Node n = Root();
      n.bound = floors_.Raise(n.codes, 0, n.parts);
      double weight = 1;
      uint64_t state = 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(p + 1);
      while (n.depth < functions_.States()) {
        if (context_.Stopped()) break;
        open.clear();
        Children(n, evaluator, start, [&](Node&& child) {
          const bool cut = ties_ == Ties::None ? child.bound >= start : child.bound > start;
          if (!cut) open.push_back(std::move(child));
        });
        if (open.empty()) break;
        weight *= static_cast<double>(open.size());
        sum += weight;
        state ^= state >> 31;
        state *= 0xBF58476D1CE4E5B9ull;
        state ^= state >> 29;
        n = std::move(open[static_cast<size_t>((state >> 33) % open.size())]);
      }
    }
    work += evaluator.Work() - before;
    if (!floorsCounted_) work += floors_.Work();
    floorsCounted_ = true;
    return paths > 0 ? sum / paths : 0;
  }

  SopCost Bound() const {
    SopCost least = kNoCost;
    for (const Node& n : items_) least = std::min(least, n.bound);
    return least;
  }

  BranchAndBoundOutcome Run(SopCost start, int64_t effort, double shareBefore, double shareWeight) {
    shareBefore_ = shareBefore;
    shareWeight_ = shareWeight;
    StartRuns(start, effort);
    RunThreads(std::min(items_.size(), evaluators_.size()),
               [this](size_t t) { Work(*evaluators_[t]); });
    return Gather();
  }

 private:
  // Code 0 is the reset state's, when there is one.
  Node Root() const {
    Node root;
    root.parts.assign(static_cast<size_t>(functions_.FunctionCount()), SopCost{});
    root.codes.assign(static_cast<size_t>(functions_.States()), kNoCode);
    for (size_t g = 0; g < symmetries_.size(); ++g)
      root.symmetries.push_back(static_cast<uint16_t>(g));
    if (context_.reset != kNoState) root.used = 1;
    return root;
  }

  // The items' children that start does not rule out, in their place; work
  // grows by the steps it took. Once stopped, false, the items as they were.
  bool ExpandLevel(SopCost start, int64_t& work) {
    std::vector<std::vector<Node>> children(items_.size());
    std::vector<int64_t> steps(items_.size(), 0);
    std::atomic<size_t> next{0};
    std::atomic<bool> stopped{false};
    auto expand = [&](size_t t) {
      Evaluator& evaluator = *evaluators_[t];
      for (size_t i = next.fetch_add(1); i < items_.size(); i = next.fetch_add(1)) {
        // The first levels always, so a search stopped at once has a bound.
        if (items_[i].depth > 1 && context_.Stopped()) {
          stopped.store(true);
          return;
        }
        const int64_t before = evaluator.Work();
        const auto keep = [&](Node&& child) {
          const bool cut = ties_ == Ties::None ? child.bound >= start : child.bound > start;
          if (!cut) children[i].push_back(std::move(child));
        };
        if (items_[i].depth > 1) {
          // Beyond the first levels a stop may cut this item short: the
          // level is then given up whole, as if never begun.
          try {
            StopScope scope(evaluator.StopCheck());
            Children(items_[i], evaluator, start, keep);
          } catch (const MinimisationStopped&) {
            stopped.store(true);
            return;
          }
        } else {
          Children(items_[i], evaluator, start, keep);
        }
        steps[i] = evaluator.Work() - before;
      }
    };
    RunThreads(std::min(items_.size(), evaluators_.size()), expand);
    if (stopped.load()) return false;
    std::vector<Node> level;
    for (size_t i = 0; i < items_.size(); ++i) {
      work += steps[i];
      for (Node& c : children[i]) level.push_back(std::move(c));
    }
    items_ = std::move(level);
    return true;
  }

  // The places in the order they are taken, none of them run yet.
  void StartRuns(SopCost start, int64_t effort) {
    const size_t n = items_.size();
    // Lowest bound first, so the bound of what is left rises while it runs;
    // the numbers, not this order, settle ties.
    take_.resize(n);
    std::iota(take_.begin(), take_.end(), size_t{0});
    std::stable_sort(take_.begin(), take_.end(),
                     [&](size_t a, size_t b) { return items_[a].bound < items_[b].bound; });
    runs_.assign(n, ItemRun{});
    complete_.assign(n, false);
    finished_ = std::vector<std::atomic<bool>>(n);
    prefixBest_.assign(n + 1, 0);
    prefixWork_.assign(n + 1, 0);
    prefixBest_[0] = Pack(start, ties_ == Ties::SmallestList ? kLastItem : 0);
    ready_ = 0;
    next_.store(0);
    effort_ = effort;
  }

  // What the runs found: the best of every subtree, its codes and ties, and
  // the bound of what was left open.
  BranchAndBoundOutcome Gather() {
    const size_t n = items_.size();
    BranchAndBoundOutcome out;
    uint64_t best = prefixBest_[0];
    for (const ItemRun& r : runs_)
      if (r.started) best = std::min(best, r.incumbent);
    out.best = UnpackCost(best);
    out.finished = !aborted_.load();
    for (size_t k = 0; k < n; ++k) {
      const ItemRun& r = runs_[k];
      out.work += r.work;
      out.spent = out.spent || r.spent;
      out.finished = out.finished && r.done;
      if (!r.started || r.incumbent != best) continue;
      if (r.found && out.codes.empty()) out.codes = r.codes;
      for (const auto& codes : r.tied) {
        if (out.tied.size() < kMostTied)
          out.tied.push_back(codes);
        else
          out.overflow = true;
      }
      out.overflow = out.overflow || r.overflow;
    }
    for (const auto& e : evaluators_) inexact_ = inexact_ || e->Inexact();
    out.inexact = inexact_;
    // Past the minimiser's budget, leaves were costed from above: only the
    // subtrees' bounds still hold.
    SopCost open = kNoCost;
    for (size_t k = 0; k < n; ++k)
      if (out.inexact || !runs_[k].done) open = std::min(open, items_[take_[k]].bound);
    out.lowerBound = out.finished && !out.inexact ? out.best : std::min(out.best, open);
    return out;
  }

  template <typename Body>
  static void RunThreads(size_t count, Body body) {
    std::vector<std::thread> workers;
    for (size_t t = 1; t < count; ++t) workers.emplace_back(body, t);
    body(size_t{0});
    for (auto& w : workers) w.join();
  }

  template <typename Emit>
  void Children(const Node& n, Evaluator& evaluator, SopCost limit, Emit emit) {
    const int32_t s = order_[static_cast<size_t>(n.depth)];
    const uint32_t codeCount = 1u << functions_.Bits();
    std::vector<SopCost> raised;
    for (uint32_t c = 0; c < codeCount; ++c) {
      if (s == context_.reset) {
        if (c != 0) break;
      } else if ((n.used >> c) & 1u) {
        continue;
      }
      Node child;
      if (!CanonicalNext(symmetries_, n.symmetries, c, child.symmetries)) continue;
      child.codes = n.codes;
      child.codes[static_cast<size_t>(s)] = c;
      child.used = n.used | 1u << c;
      child.depth = n.depth + 1;
      raised = n.parts;  // the child's floors first: past the limit, nothing is minimised
      int64_t floorWork = 0;
      const SopCost floor = floors_.Raise(child.codes, child.depth, raised, &floorWork);
      evaluator.Charge(floorWork);
      if (floor > limit) {
        child.parts = std::move(raised);
        child.bound = floor;
      } else {
        evaluator.Bound(child.codes, limit, dual_, raised, child.parts, n.covers, child.covers);
        child.bound = floors_.Raise(child.codes, child.depth, child.parts);
      }
      emit(std::move(child));
    }
  }

  // Takes the places in turn, each once the one kLag before it is complete.
  void Work(Evaluator& evaluator) {
    for (;;) {
      const size_t k = next_.fetch_add(1);
      if (k >= items_.size() || aborted_.load()) return;
      const size_t base = k >= kLag ? k - kLag : 0;
      if (!WaitUntilReady(base)) return;
      // The clock or Ctrl-C may cut a minimisation inside a node; the node
      // then emits nothing, so no cut cost is ever recorded.
      try {
        StopScope scope(evaluator.StopCheck());
        SearchPlace(k, base, evaluator);
      } catch (const MinimisationStopped&) {
        aborted_.store(true);
        return;
      }
      if (aborted_.load()) return;
      Complete(k);
      closed_.fetch_add(1);
      MaybeReport();
    }
  }

  // Whether the first `base` places are complete; false once aborted.
  bool WaitUntilReady(size_t base) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (ready_ < base && !aborted_.load()) {
      ready_changed_.wait_for(lock, std::chrono::milliseconds(20));
      if (context_.Stopped()) aborted_.store(true);
    }
    return !aborted_.load();
  }

  // The subtree at place k, against the best of the places before base and
  // within its share of the effort they left.
  void SearchPlace(size_t k, size_t base, Evaluator& evaluator) {
    ItemRun& run = runs_[k];
    run.incumbent = prefixBest_[base];
    const int64_t left = effort_ - prefixWork_[base];
    run.cap = left > 0 ? std::max<int64_t>(1, left / static_cast<int64_t>(kLag)) : 0;
    const size_t i = take_[k];
    Node& item = items_[i];
    run.id = ties_ == Ties::SmallestList ? i : 0;
    run.begin = evaluator.Work();
    run.started = true;
    if (run.cap == 0) {
      run.spent = Open(item.bound, run);  // no work left for what it might hold
    } else if (Open(item.bound, run)) {
      if (item.depth == functions_.States())
        Record(item.codes, item.bound, run);
      else
        Visit(item, evaluator, run);
    }
    run.work = evaluator.Work() - run.begin;
  }

  // Place k searched to its end or its cap: the complete places from the
  // first pass their best and work on.
  void Complete(size_t k) {
    ItemRun& run = runs_[k];
    run.done = !run.spent;
    finished_[k].store(run.done);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      complete_[k] = true;
      while (ready_ < items_.size() && complete_[ready_]) {
        const ItemRun& r = runs_[ready_];
        prefixBest_[ready_ + 1] = std::min(prefixBest_[ready_], r.incumbent);
        prefixWork_[ready_ + 1] = prefixWork_[ready_] + r.work;
        ++ready_;
      }
    }
    ready_changed_.notify_all();
  }

  void Visit(const Node& n, Evaluator& evaluator, ItemRun& run) {
    if ((++run.nodes & 15) == 0) {
      if (context_.Stopped()) aborted_.store(true);
      MaybeReport();
    }
    if (aborted_.load(std::memory_order_relaxed) || run.spent) return;
    if (evaluator.Work() - run.begin >= run.cap) {
      run.spent = true;
      return;
    }
    const bool last = n.depth + 1 == functions_.States();
    Children(n, evaluator, UnpackCost(run.incumbent), [&](Node&& child) {
      if (aborted_.load(std::memory_order_relaxed) || run.spent) return;
      if (!Open(child.bound, run)) return;
      if (last)
        Record(child.codes, child.bound, run);
      else
        Visit(child, evaluator, run);
    });
  }

  // Whether a subtree of that bound can still beat, or in Collect tie, the
  // incumbent. Once too many ties are in, only better ones count: the
  // caller settles the ties another way.
  bool Open(SopCost bound, const ItemRun& run) const {
    const uint64_t packed = Pack(bound, run.id);
    const bool collecting = ties_ == Ties::Collect && !run.overflow;
    return collecting ? packed <= run.incumbent : packed < run.incumbent;
  }

  void Record(const std::vector<uint32_t>& codes, SopCost cost, ItemRun& run) {
    const uint64_t packed = Pack(cost, run.id);
    if (ties_ == Ties::Collect && packed == run.incumbent) {
      if (run.tied.size() < kMostTied)
        run.tied.push_back(codes);
      else
        run.overflow = true;
      return;
    }
    if (packed >= run.incumbent) return;
    run.incumbent = packed;
    run.found = true;
    run.codes = codes;
    run.tied.assign(1, codes);
    run.overflow = false;
  }

  void MaybeReport() {
    if (!context_.progress) return;
    const int64_t now = Clock::now().time_since_epoch().count();
    int64_t due = nextReport_.load();
    if (now < due || !nextReport_.compare_exchange_strong(due, now + kReportEvery)) return;
    const size_t n = items_.size();
    const double share =
        n == 0 ? 1.0 : static_cast<double>(closed_.load()) / static_cast<double>(n);
    SopCost open = kNoCost;
    uint64_t best = 0;
    for (size_t k = 0; k < n; ++k)
      if (!finished_[k].load()) open = std::min(open, items_[take_[k]].bound);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      best = prefixBest_[ready_];
    }
    context_.Report(UnpackCost(best), std::min(UnpackCost(best), open),
                    shareBefore_ + shareWeight_ * share);
  }

  const SearchContext& context_;
  const MachineFunctions& functions_;
  bool dual_;
  Ties ties_;
  std::vector<std::vector<uint8_t>> symmetries_;
  std::vector<int32_t> order_;                          // the state coded at each depth
  CostFloors floors_;                                   // under every encoding
  std::vector<std::unique_ptr<Evaluator>> evaluators_;  // one a thread
  std::vector<Node> items_;
  std::vector<size_t> take_;   // the items in the order they are taken
  std::vector<ItemRun> runs_;  // by place in that order
  std::vector<std::atomic<bool>> finished_;
  std::vector<bool> complete_;
  // Over the first k places: the best, and the work.
  std::vector<uint64_t> prefixBest_;
  std::vector<int64_t> prefixWork_;
  size_t ready_ = 0;  // places complete from the first
  std::mutex mutex_;
  std::condition_variable ready_changed_;
  int64_t effort_ = 0;
  std::atomic<size_t> next_{0};
  std::atomic<size_t> closed_{0};
  std::atomic<bool> aborted_{false};
  bool inexact_ = false;
  bool floorsCounted_ = false;  // in the work Split or Estimate gave
  double shareBefore_ = 0;
  double shareWeight_ = 1;
  static constexpr int64_t kReportEvery =
      std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(200)).count();
  std::atomic<int64_t> nextReport_{0};
};

BranchAndBound::BranchAndBound(const SearchContext& context, bool dual, bool complements, Ties ties,
                               CodingOrder way)
    : search_(new Search(context, dual, complements, ties, way)) {}

double BranchAndBound::Estimate(SopCost start, int32_t paths, int64_t& work) {
  return search_->Estimate(start, paths, work);
}

BranchAndBound::~BranchAndBound() { delete search_; }

int64_t BranchAndBound::Split(SopCost start, int64_t effort) {
  return search_->Split(start, effort);
}

SopCost BranchAndBound::Bound() const { return search_->Bound(); }

BranchAndBoundOutcome BranchAndBound::Run(SopCost start, int64_t effort, double shareBefore,
                                          double shareWeight) {
  return search_->Run(start, effort, shareBefore, shareWeight);
}

}  // namespace ormelo::detail
