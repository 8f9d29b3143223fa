// The tree is cut into subtrees at the first depth that gives enough of
// them, numbered in the order a single search would meet them. Each is
// searched against the best of the subtrees at least kLag places before
// it, within a share of the work those left: what a subtree does never
// depends on which thread ran it or when, so any thread count gives the
// same covers, cut by the budget or not. The best is the fewest classes,
// then the lowest subtree, then the first in it: the one a single search
// finds first.

#include "states/closed_cover.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace ormelo::states {
namespace {

constexpr size_t kItems = 256;
constexpr size_t kLag = 16;
constexpr int32_t kNone = std::numeric_limits<int32_t>::max();

// A subtree: its classes' members, in the order they were opened.
using Item = std::vector<StateSet>;

// What one subtree's search found.
struct ItemRun {
  bool done = false;  // searched to its end
  int32_t best = kNone;
  std::vector<StateSet> cover;
  std::vector<std::vector<StateSet>> found;  // when collecting
  int64_t work = 0;
};

class Search {
 public:
  Search(const StateTable& table, const std::vector<StateSet>& compatible,
         const CoverLimits& limits)
      : table_(table),
        compatible_(compatible),
        limits_(limits),
        atoms_(table.atoms.size()),
        budget_(limits.work),
        started_(std::chrono::steady_clock::now()),
        lastProgress_(started_) {
    for (int32_t s = 0; s < table.states; ++s) {
      StateSet other;
      for (int32_t q = 0; q < table.states; ++q)
        if (!compatible[static_cast<size_t>(s)].Has(q)) other.Add(q);
      incompatible_.push_back(other);
    }
  }

  // Pairwise incompatible states: each needs a class of its own.
  void FindClique() {
    const int32_t n = table_.states;
    for (int32_t v = 0; v < n; ++v) {
      std::vector<int32_t> members{v};
      StateSet candidates = incompatible_[static_cast<size_t>(v)];
      while (!candidates.Empty()) {
        int32_t pick = kNoState;
        int32_t most = -1;
        candidates.ForEach([&](int32_t u) {
          StateSet both = candidates;
          both &= incompatible_[static_cast<size_t>(u)];
          const int32_t degree = both.Count();
          if (degree > most) {
            most = degree;
            pick = u;
          }
        });
        members.push_back(pick);
        candidates &= incompatible_[static_cast<size_t>(pick)];
        work_ += n;
      }
      if (members.size() > clique_.size()) clique_ = members;
    }
  }

  CoverSearch Run(int32_t alternatives, int32_t largerUpTo, int32_t threads) {
    CoverSearch result;
    FindClique();
    lowerBound_ = std::max<int32_t>(1, static_cast<int32_t>(clique_.size()));
    threads_ = threads > 0 ? threads : static_cast<int32_t>(std::thread::hardware_concurrency());
    threads_ = std::max(1, threads_);
    // Every state in a class of its own is always closed.
    Phase search;
    search.best = table_.states;
    for (int32_t s = 0; s < table_.states; ++s) {
      StateSet one;
      one.Add(s);
      search.bestCover.push_back(one);
    }
    search.limit = search.best - 1;
    search.budget = limits_.work - work_;
    if (search.best > lowerBound_) RunPhase(search);
    const int32_t best = search.best;
    result.proven = search.complete || best == lowerBound_;
    result.lowerBound = result.proven ? best : lowerBound_;
    result.cut = !search.complete;
    std::vector<std::vector<StateSet>> found{search.bestCover};
    // More covers of that size, for an encoding to choose from, then of one
    // class more, which keep more don't-cares; each phase with a share of
    // its own, so that looking for more does not eat the budget.
    const auto collect = [&](int32_t size, size_t wanted) {
      Phase more;
      more.collecting = true;
      more.from = more.limit = size;
      more.wanted = wanted;
      more.found = found;
      more.budget = std::min(limits_.work - work_, std::max<int64_t>(1'000'000, work_));
      RunPhase(more);
      found = std::move(more.found);
    };
    const size_t wanted = static_cast<size_t>(std::max(1, alternatives));
    if (alternatives > 1 && !result.cut) {
      collect(best, wanted);
      result.fewest = static_cast<int32_t>(found.size());
      if (best + 1 <= largerUpTo && best + 1 < table_.states)
        collect(best + 1, found.size() + wanted);
    }
    result.covers = std::move(found);
    result.work = work_;
    return result;
  }

 private:
  struct Class {
    StateSet members;
    StateSet mask;                  // the states compatible with every member
    std::vector<StateSet> implied;  // per atom: the members' next states
  };

  // One search over the whole tree: for the fewest classes below limit + 1,
  // or collecting covers of from..limit classes up to wanted in all.
  struct Phase {
    bool collecting = false;
    int32_t from = 0;
    int32_t limit = 0;
    size_t wanted = 0;
    int64_t budget = 0;
    int32_t best = kNone;  // the best known, and its cover
    std::vector<StateSet> bestCover;
    std::vector<std::vector<StateSet>> found;  // collected, those known first
    bool complete = true;
  };

  void RunPhase(Phase& phase) {
    std::vector<Item> items;
    const int64_t startWork = work_;
    cut_ = done_ = false;
    // The least depth that gives enough subtrees, or the whole tree.
    for (int32_t depth = 0;; ++depth) {
      items.clear();
      classes_.clear();
      splitDepth_ = depth;
      reached_ = false;
      collecting_ = phase.collecting;
      collectFrom_ = phase.from;
      limit_ = phase.limit;
      budget_ = startWork + std::max<int64_t>(0, phase.budget);
      Node(0, &items);
      if (cut_) {
        phase.complete = false;
        return;
      }
      if (!reached_ || items.size() >= kItems) break;
    }
    splitDepth_ = -1;
    const int64_t splitWork = work_ - startWork;

    const size_t n = items.size();
    std::vector<ItemRun> runs(n);
    std::vector<int32_t> prefixBest(n + 1, phase.best);
    std::vector<int64_t> prefixWork(n + 1, 0);
    std::vector<size_t> prefixFound(n + 1, phase.found.size());
    std::vector<std::vector<StateSet>> merged = phase.found;
    const auto merge = [&](const ItemRun& run) {
      for (const auto& cover : run.found)
        if (std::find(merged.begin(), merged.end(), cover) == merged.end()) merged.push_back(cover);
    };
    std::vector<bool> finished(n, false);
    size_t ready = 0;  // items before it have all ended
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<size_t> next{0};
    std::atomic<bool> aborted{false};
    std::atomic<int32_t> shown{phase.best};
    const auto body = [&](size_t thread) {
      Search worker(*this);
      worker.aborted_ = &aborted;
      worker.shown_ = &shown;
      worker.reports_ = thread == 0;
      worker.known_ = &phase.found;
      for (;;) {
        const size_t k = next.fetch_add(1);
        if (k >= n) return;
        const size_t base = k >= kLag ? k - kLag : 0;
        int32_t best = 0;
        int64_t before = 0;
        size_t have = 0;
        {
          std::unique_lock<std::mutex> lock(mutex);
          while (ready < base && !aborted.load()) {
            changed.wait_for(lock, std::chrono::milliseconds(20));
            if (worker.Stopped()) aborted.store(true);
          }
          if (aborted.load()) return;
          best = prefixBest[base];
          before = prefixWork[base];
          have = prefixFound[base];
        }
        ItemRun& run = runs[k];
        const int64_t left = phase.budget - splitWork - before;
        const int64_t cap = left > 0 ? std::max<int64_t>(1, left / static_cast<int64_t>(kLag)) : 0;
        const int32_t limit = phase.collecting ? phase.limit : std::min(phase.limit, best - 1);
        if (phase.collecting ? have >= phase.wanted : limit < lowerBound_) {
          run.done = true;
        } else if (cap > 0) {
          worker.Start(items[k], limit, cap, phase.wanted - have);
          worker.Node(0, nullptr);
          run.done = !worker.cut_;  // an early end on purpose is an end
          run.work = worker.work_;
          if (phase.collecting) {
            run.found = std::move(worker.found_);
          } else if (worker.best_ != kNone) {
            run.best = worker.best_;
            run.cover = std::move(worker.found_[0]);
            int32_t seen = shown.load();
            while (run.best < seen && !shown.compare_exchange_weak(seen, run.best)) {
            }
          }
        }
        std::lock_guard<std::mutex> lock(mutex);
        finished[k] = true;
        for (; ready < n && finished[ready]; ++ready) {
          prefixBest[ready + 1] = std::min(prefixBest[ready], runs[ready].best);
          prefixWork[ready + 1] = prefixWork[ready] + runs[ready].work;
          merge(runs[ready]);
          prefixFound[ready + 1] = merged.size();
        }
        changed.notify_all();
      }
    };
    std::vector<std::thread> workers;
    const size_t count = std::min(n, static_cast<size_t>(threads_));
    for (size_t t = 1; t < count; ++t) workers.emplace_back(body, t);
    body(0);
    for (auto& w : workers) w.join();

    phase.complete = !aborted.load();
    for (size_t k = 0; k < n; ++k) {
      const ItemRun& run = runs[k];
      work_ += run.work;
      phase.complete = phase.complete && run.done;
      if (run.best < phase.best) {
        phase.best = run.best;
        phase.bestCover = run.cover;
      }
    }
    if (phase.collecting) {
      // In the order one search would find them; cut or not, the same.
      merged.resize(phase.found.size());
      for (const ItemRun& run : runs) merge(run);
      if (merged.size() > phase.wanted) merged.resize(phase.wanted);
      phase.found = std::move(merged);
    }
  }

  // A subtree's search, its classes made again from their members.
  void Start(const Item& item, int32_t limit, int64_t cap, size_t wanted) {
    work_ = 0;
    cut_ = done_ = false;
    classes_.clear();
    for (const StateSet& members : item) {
      Class c;
      for (int32_t s = 0; s < table_.states; ++s) c.mask.Add(s);
      c.implied.resize(atoms_);
      Grow(c, members);
      classes_.push_back(std::move(c));
    }
    limit_ = limit;
    budget_ = work_ + cap;
    alternatives_ = static_cast<int32_t>(wanted);
    best_ = kNone;
    found_.clear();
    complete_ = true;
  }

  bool Stopped() const {
    return (limits_.stop && limits_.stop->load()) ||
           (limits_.deadline && std::chrono::steady_clock::now() >= *limits_.deadline);
  }

  bool OutOfBudget() {
    if (cut_ || done_) return true;
    if (work_ > budget_ || (aborted_ && aborted_->load())) {
      cut_ = true;
    } else if ((nodes_++ & 255) == 0) {
      const auto now = std::chrono::steady_clock::now();
      if ((limits_.stop && limits_.stop->load()) ||
          (limits_.deadline && now >= *limits_.deadline)) {
        cut_ = true;
        if (aborted_) aborted_->store(true);
      } else if (limits_.progress && reports_ && !collecting_ &&
                 now >= lastProgress_ + std::chrono::seconds(1)) {
        lastProgress_ = now;
        StateMinimisationProgress p;
        p.seconds = std::chrono::duration<double>(now - started_).count();
        p.best = shown_ ? shown_->load() : table_.states;
        p.lowerBound = lowerBound_;
        limits_.progress(p);
      }
    }
    return cut_;
  }

  void Grow(Class& c, const StateSet& add) {
    if (table_.tooManyAtoms) {
      // The implied sets on the members' own cuts, made again.
      c.members |= add;
      add.ForEach([&](int32_t s) { c.mask &= compatible_[static_cast<size_t>(s)]; });
      c.implied.clear();
      std::vector<InputCube> atoms;
      try {
        atoms = LocalAtoms(table_, c.members, work_, [this] { return Stopped(); });
      } catch (const AtomsStopped&) {
        cut_ = true;  // the class is left unfinished; the search ends here
        return;
      }
      for (const InputCube& atom : atoms) {
        StateSet next;
        c.members.ForEach([&](int32_t s) {
          const int32_t n = ResponseOn(table_, s, atom).to;
          if (n != kNoState) next.Add(n);
        });
        if (!next.Empty()) c.implied.push_back(next);
        work_ += c.members.Count();
      }
      return;
    }
    add.ForEach([&](int32_t s) {
      if (c.members.Has(s)) return;
      c.members.Add(s);
      c.mask &= compatible_[static_cast<size_t>(s)];
      for (size_t a = 0; a < atoms_; ++a) {
        const int32_t n = table_.next[table_.At(s, a)];
        if (n != kNoState) c.implied[a].Add(n);
      }
      work_ += static_cast<int64_t>(atoms_);
    });
  }

  Item Members() const {
    Item item;
    for (const Class& c : classes_) item.push_back(c.members);
    return item;
  }

  void Record(std::vector<Item>* items) {
    if (items) {
      items->push_back(Members());
      return;
    }
    std::vector<StateSet> cover = Members();
    std::sort(cover.begin(), cover.end());
    const int32_t size = static_cast<int32_t>(cover.size());
    if (!collecting_) {
      best_ = size;
      found_.assign(1, cover);
      limit_ = size - 1;
      if (best_ <= lowerBound_) done_ = true;
      return;
    }
    if (size < collectFrom_ || size > limit_) return;
    if (std::find(found_.begin(), found_.end(), cover) != found_.end()) return;
    if (known_ && std::find(known_->begin(), known_->end(), cover) != known_->end()) return;
    found_.push_back(cover);
    if (static_cast<int32_t>(found_.size()) >= alternatives_) done_ = true;
  }

  // With items, the tree is only walked down to splitDepth_, and the nodes
  // there and the covers above go to items, in order.
  void Node(int32_t depth, std::vector<Item>* items) {
    if (OutOfBudget()) {
      complete_ = false;
      return;
    }
    if (items && depth == splitDepth_) {
      reached_ = true;
      items->push_back(Members());
      return;
    }
    const int32_t k = static_cast<int32_t>(classes_.size());
    ++work_;
    // The obligation with the fewest classes that could take it: first
    // what a class implies and no class holds, then states in no class.
    StateSet chosen;
    int32_t fewest = k + 1;
    StateSet covered, open;
    for (const Class& c : classes_) {
      covered |= c.members;
      open |= c.mask;
    }
    const auto consider = [&](const StateSet& need) {
      int32_t takers = 0;
      for (const Class& c : classes_) takers += need.SubsetOf(c.mask) ? 1 : 0;
      work_ += k;
      if (takers < fewest) {
        fewest = takers;
        chosen = need;
      }
    };
    for (const Class& c : classes_) {
      for (const StateSet& need : c.implied) {
        if (fewest == 0) break;
        if (need.Empty()) continue;
        bool held = false;
        for (const Class& d : classes_) {
          if (need.SubsetOf(d.members)) {
            held = true;
            break;
          }
        }
        work_ += k;
        if (!held) consider(need);
      }
    }
    // The start first, so that the first class holds it.
    StateSet uncovered;
    for (int32_t s = 0; s < table_.states; ++s)
      if (!covered.Has(s)) uncovered.Add(s);
    if (k == 0) {
      chosen = StateSet{};
      chosen.Add(table_.start);
      fewest = 0;
    } else if (fewest > 0) {
      uncovered.ForEach([&](int32_t s) {
        if (fewest == 0) return;
        StateSet one;
        one.Add(s);
        consider(one);
      });
    }
    if (fewest == k + 1) {
      Record(items);
      return;
    }
    // States no class can take, pairwise incompatible, each need a new one.
    int32_t forced = 0;
    {
      std::vector<int32_t> picked;
      const auto take = [&](int32_t s) {
        if (!uncovered.Has(s) || open.Has(s)) return;
        for (const int32_t p : picked)
          if (!incompatible_[static_cast<size_t>(p)].Has(s)) return;
        picked.push_back(s);
      };
      for (const int32_t s : clique_) take(s);
      uncovered.ForEach([&](int32_t s) {
        if (std::find(picked.begin(), picked.end(), s) == picked.end()) take(s);
      });
      forced = static_cast<int32_t>(picked.size());
      work_ += static_cast<int64_t>(picked.size()) * 4;
    }
    if (k + std::max(forced, fewest == 0 ? 1 : 0) > limit_) return;

    for (int32_t i = 0; i < k && fewest > 0; ++i) {
      Class& c = classes_[static_cast<size_t>(i)];
      if (!chosen.SubsetOf(c.mask)) continue;
      const Class saved = c;
      Grow(c, chosen);
      Node(depth + 1, items);
      classes_[static_cast<size_t>(i)] = saved;
      if (done_ || cut_) return;
    }
    if (k + 1 > limit_) return;
    Class fresh;
    for (int32_t s = 0; s < table_.states; ++s) fresh.mask.Add(s);
    fresh.implied.resize(atoms_);
    Grow(fresh, chosen);
    classes_.push_back(std::move(fresh));
    Node(depth + 1, items);
    classes_.pop_back();
  }

  const StateTable& table_;
  const std::vector<StateSet>& compatible_;
  CoverLimits limits_;
  size_t atoms_;
  int64_t budget_;
  std::vector<StateSet> incompatible_;
  std::vector<int32_t> clique_;
  std::vector<Class> classes_;
  std::vector<std::vector<StateSet>> found_;
  int32_t best_ = 0;
  int32_t limit_ = 0;  // the most classes a cover worth finding may have
  int32_t lowerBound_ = 1;
  int32_t alternatives_ = 1;
  int32_t collectFrom_ = 0;  // the fewest classes a cover collected may have
  bool collecting_ = false;
  int32_t threads_ = 1;
  int32_t splitDepth_ = -1;
  bool reached_ = false;                                       // some node lay at splitDepth_
  const std::vector<std::vector<StateSet>>* known_ = nullptr;  // covers not to collect again
  std::atomic<bool>* aborted_ = nullptr;   // the stop or the deadline ended the phase
  std::atomic<int32_t>* shown_ = nullptr;  // the fewest classes found, for progress
  bool reports_ = false;
  bool complete_ = true;
  bool done_ = false;
  bool cut_ = false;
  int64_t work_ = 0;
  uint64_t nodes_ = 0;
  std::chrono::steady_clock::time_point started_, lastProgress_;
};

}  // namespace

CoverSearch FindClosedCovers(const StateTable& table, const std::vector<StateSet>& compatible,
                             int32_t alternatives, int32_t largerUpTo, const CoverLimits& limits) {
  Search search(table, compatible, limits);
  return search.Run(alternatives, largerUpTo, limits.threads);
}

}  // namespace ormelo::states
