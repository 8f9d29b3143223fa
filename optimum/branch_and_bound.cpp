// Branch and bound over code assignments, one state after another, codes
// in ascending order. A partial assignment is explored only if no symmetry
// maps it to a smaller one (orderly generation): the symmetries that fix
// the prefix so far are kept, and a new code is refused when one of them
// maps it lower. The bound is the cost of the functions with every uncoded
// state a don't-care.
//
// The work is split into the subtrees at a fixed depth, numbered in code-list
// order. For the smallest code list, states go in index order, so leaves
// come in code-list order, and the incumbent is the pair (cost, subtree
// number) packed in one word: a subtree is cut when its bound and number
// cannot beat it, so every thread count ends with the same code list.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>
#include <thread>

#include "optimum/search_internal.h"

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
// to those already coded, which tightens the bounds early.
std::vector<int32_t> StateOrder(const MachineFunctions& functions, int32_t reset, bool byIndex) {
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
        return std::pair(pull[static_cast<size_t>(x)], total[static_cast<size_t>(x)]);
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
};

class Search {
 public:
  Search(const SearchContext& context, bool dual, bool complements, Ties ties, SopCost start)
      : context_(context),
        functions_(*context.functions),
        dual_(dual),
        ties_(ties),
        symmetries_(CodeSymmetries(functions_.Bits(), complements)),
        start_(start),
        incumbent_(Pack(start, ties == Ties::SmallestList ? kLastItem : 0)),
        order_(StateOrder(functions_, context.reset, ties == Ties::SmallestList)) {}

  BranchAndBoundOutcome Run(double shareBefore, double shareWeight) {
    shareBefore_ = shareBefore;
    shareWeight_ = shareWeight;
    const int32_t states = functions_.States();
    Node root;
    root.parts.assign(static_cast<size_t>(functions_.FunctionCount()), SopCost{});
    root.codes.assign(static_cast<size_t>(states), kNoCode);
    for (size_t g = 0; g < symmetries_.size(); ++g)
      root.symmetries.push_back(static_cast<uint16_t>(g));
    if (context_.reset != kNoState) root.used = 1;  // code 0 is the reset state's
    // Split at the first depth that gives every thread plenty of subtrees.
    const size_t target = 48 * static_cast<size_t>(context_.threads);
    Evaluator evaluator(context_);
    std::vector<Node> level{root};
    while (level.size() < target && level.front().depth < states) {
      std::vector<Node> next;
      for (const Node& n : level) {
        if (context_.Stopped()) return Abandoned(level);
        Children(n, evaluator, [&](Node&& child) {
          const bool cut = ties_ == Ties::None ? child.bound >= start_ : child.bound > start_;
          if (!cut) next.push_back(std::move(child));
        });
      }
      level = std::move(next);
      if (level.empty()) break;
    }
    if (evaluator.Inexact()) inexact_.store(true);
    items_ = std::move(level);
    // Lowest bound first, so the bound of what is left rises while it runs;
    // the numbers, not this order, settle ties.
    takeOrder_.resize(items_.size());
    std::iota(takeOrder_.begin(), takeOrder_.end(), size_t{0});
    std::stable_sort(takeOrder_.begin(), takeOrder_.end(),
                     [&](size_t a, size_t b) { return items_[a].bound < items_[b].bound; });
    done_ = std::vector<std::atomic<bool>>(items_.size());
    next_.store(0);
    std::vector<std::thread> workers;
    const int32_t threads =
        std::max(1, std::min<int32_t>(context_.threads, static_cast<int32_t>(items_.size())));
    for (int32_t t = 0; t < threads; ++t) workers.emplace_back([this] { Work(); });
    for (auto& w : workers) w.join();

    BranchAndBoundOutcome out;
    out.best = UnpackCost(incumbent_.load());
    out.codes = bestCodes_;
    out.tied = std::move(tied_);
    out.overflow = overflow_.load();
    out.nodes = nodes_.load();
    out.finished = !aborted_.load();
    out.inexact = inexact_.load();
    // Past the minimiser's budget, leaves were costed from above: only the
    // subtrees' bounds still hold.
    if (out.inexact) std::fill(done_.begin(), done_.end(), false);
    out.lowerBound = out.finished && !out.inexact ? out.best : OpenBound();
    if (!out.finished && out.best < out.lowerBound) out.lowerBound = out.best;
    return out;
  }

 private:
  BranchAndBoundOutcome Abandoned(const std::vector<Node>& level) {
    BranchAndBoundOutcome out;
    out.best = start_;
    out.lowerBound = start_;
    for (const Node& n : level) out.lowerBound = std::min(out.lowerBound, n.bound);
    return out;
  }

  // The least bound of the subtrees not yet closed.
  SopCost OpenBound() const {
    SopCost least = kNoCost;
    for (size_t i = 0; i < items_.size(); ++i)
      if (!done_[i].load()) least = std::min(least, items_[i].bound);
    return least;
  }

  template <typename Emit>
  void Children(const Node& n, Evaluator& evaluator, Emit emit) {
    const int32_t s = order_[static_cast<size_t>(n.depth)];
    const uint32_t codeCount = 1u << functions_.Bits();
    const SopCost limit = UnpackCost(incumbent_.load(std::memory_order_relaxed));
    for (uint32_t c = 0; c < codeCount; ++c) {
      if (s == context_.reset) {
        if (c != 0) break;
      } else if ((n.used >> c) & 1u) {
        continue;
      }
      Node child;
      bool canonical = true;
      for (const uint16_t g : n.symmetries) {
        const uint32_t image = symmetries_[g][c];
        if (image < c) {
          canonical = false;
          break;
        }
        if (image == c) child.symmetries.push_back(g);
      }
      if (!canonical) continue;
      child.codes = n.codes;
      child.codes[static_cast<size_t>(s)] = c;
      child.used = n.used | 1u << c;
      child.depth = n.depth + 1;
      child.bound = evaluator.Bound(child.codes, limit, dual_, n.parts, child.parts);
      emit(std::move(child));
    }
  }

  void Work() {
    Evaluator evaluator(context_);
    Run(evaluator);
    if (evaluator.Inexact()) inexact_.store(true);
  }

  void Run(Evaluator& evaluator) {
    while (!aborted_.load()) {
      const size_t k = next_.fetch_add(1);
      if (k >= items_.size()) return;
      const size_t i = takeOrder_[k];
      Node& item = items_[i];
      const uint64_t id = ties_ == Ties::SmallestList ? i : 0;
      if (Open(item.bound, id)) {
        if (item.depth == functions_.States())
          Record(item.codes, item.bound, id);
        else
          Visit(item, evaluator, id);
      }
      if (aborted_.load()) return;
      done_[i].store(true);
      closed_.fetch_add(1);
      MaybeReport();
    }
  }

  void Visit(const Node& n, Evaluator& evaluator, uint64_t id) {
    if ((nodes_.fetch_add(1, std::memory_order_relaxed) & 15) == 0) {
      if (context_.Stopped()) aborted_.store(true);
      MaybeReport();
    }
    if (aborted_.load(std::memory_order_relaxed)) return;
    const bool last = n.depth + 1 == functions_.States();
    Children(n, evaluator, [&](Node&& child) {
      if (aborted_.load(std::memory_order_relaxed)) return;
      if (!Open(child.bound, id)) return;
      if (last)
        Record(child.codes, child.bound, id);
      else
        Visit(child, evaluator, id);
    });
  }

  // Whether a subtree of that bound can still beat, or in Collect tie, the
  // incumbent. Once too many ties are in, only better ones count: the
  // caller settles the ties another way.
  bool Open(SopCost bound, uint64_t id) const {
    const uint64_t packed = Pack(bound, id);
    const uint64_t incumbent = incumbent_.load(std::memory_order_relaxed);
    const bool collecting = ties_ == Ties::Collect && !overflow_.load(std::memory_order_relaxed);
    return collecting ? packed <= incumbent : packed < incumbent;
  }

  void Record(const std::vector<uint32_t>& codes, SopCost cost, uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t packed = Pack(cost, id);
    const uint64_t incumbent = incumbent_.load();
    if (ties_ == Ties::Collect && packed == incumbent) {
      if (tied_.size() < kMostTied)
        tied_.push_back(codes);
      else
        overflow_.store(true);
      return;
    }
    if (packed >= incumbent) return;
    incumbent_.store(packed);
    bestCodes_ = codes;
    tied_.assign(1, codes);
    overflow_.store(false);
  }

  void MaybeReport() {
    if (!context_.progress) return;
    const int64_t now = Clock::now().time_since_epoch().count();
    int64_t due = nextReport_.load();
    if (now < due || !nextReport_.compare_exchange_strong(due, now + kReportEvery)) return;
    const double share =
        items_.empty() ? 1.0
                       : static_cast<double>(closed_.load()) / static_cast<double>(items_.size());
    const SopCost best = UnpackCost(incumbent_.load());
    context_.Report(best, std::min(best, OpenBound()), shareBefore_ + shareWeight_ * share);
  }

  const SearchContext& context_;
  const MachineFunctions& functions_;
  static constexpr size_t kMostTied = 4096;
  bool dual_;
  Ties ties_;
  std::vector<std::vector<uint32_t>> tied_;
  std::atomic<bool> overflow_{false};
  std::vector<std::vector<uint8_t>> symmetries_;
  SopCost start_;
  std::atomic<uint64_t> incumbent_;
  std::vector<int32_t> order_;  // the state coded at each depth
  std::mutex mutex_;
  std::vector<uint32_t> bestCodes_;
  std::vector<Node> items_;
  std::vector<size_t> takeOrder_;  // the items in the order they are taken
  std::vector<std::atomic<bool>> done_;
  std::atomic<size_t> next_{0};
  std::atomic<size_t> closed_{0};
  std::atomic<bool> aborted_{false};
  std::atomic<bool> inexact_{false};
  std::atomic<int64_t> nodes_{0};
  double shareBefore_ = 0;
  double shareWeight_ = 1;
  static constexpr int64_t kReportEvery =
      std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(200)).count();
  std::atomic<int64_t> nextReport_{0};
};

}  // namespace

BranchAndBoundOutcome BranchAndBound(const SearchContext& context, bool dual, bool complements,
                                     Ties ties, SopCost start, double shareBefore,
                                     double shareWeight) {
  Search search(context, dual, complements, ties, start);
  return search.Run(shareBefore, shareWeight);
}

}  // namespace ormelo::detail
