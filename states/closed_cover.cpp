#include "states/closed_cover.h"

#include <algorithm>

namespace ormelo::states {
namespace {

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

  CoverSearch Run(int32_t alternatives, int32_t largerUpTo) {
    CoverSearch result;
    FindClique();
    lowerBound_ = std::max<int32_t>(1, static_cast<int32_t>(clique_.size()));
    // Every state in a class of its own is always closed.
    best_ = table_.states;
    std::vector<StateSet> identity;
    for (int32_t s = 0; s < table_.states; ++s) {
      StateSet one;
      one.Add(s);
      identity.push_back(one);
    }
    found_.push_back(identity);
    limit_ = best_ - 1;
    complete_ = true;
    if (best_ > lowerBound_) Node();
    const bool finished = complete_ && !cut_;
    result.proven = finished || best_ == lowerBound_;
    result.lowerBound = result.proven ? best_ : lowerBound_;
    // More covers of that size, for an encoding to choose from.
    result.cut = cut_;
    if (alternatives > 1 && !cut_) {
      collecting_ = true;
      done_ = false;
      collectFrom_ = best_;
      alternatives_ = alternatives;
      limit_ = best_;
      // A share of its own: looking for more must not eat the budget.
      budget_ = std::min(limits_.work, work_ + std::max<int64_t>(1'000'000, work_));
      Node();
      cut_ = false;
      result.fewest = static_cast<int32_t>(found_.size());
    }
    // Then covers of one class more, which keep more don't-cares.
    if (alternatives > 1 && !result.cut && best_ + 1 <= largerUpTo && best_ + 1 < table_.states) {
      done_ = false;
      collectFrom_ = best_ + 1;
      limit_ = best_ + 1;
      alternatives_ = static_cast<int32_t>(found_.size()) + alternatives;
      budget_ = std::min(limits_.work, work_ + std::max<int64_t>(1'000'000, work_));
      Node();
      cut_ = false;
    }
    result.covers = found_;
    result.work = work_;
    return result;
  }

 private:
  struct Class {
    StateSet members;
    StateSet mask;                  // the states compatible with every member
    std::vector<StateSet> implied;  // per atom: the members' next states
  };

  bool OutOfBudget() {
    if (cut_ || done_) return true;
    if (work_ > budget_) {
      cut_ = true;
    } else if ((nodes_++ & 255) == 0) {
      const auto now = std::chrono::steady_clock::now();
      if ((limits_.stop && limits_.stop->load()) ||
          (limits_.deadline && now >= *limits_.deadline)) {
        cut_ = true;
      } else if (limits_.progress && !collecting_ &&
                 now >= lastProgress_ + std::chrono::seconds(1)) {
        lastProgress_ = now;
        StateMinimisationProgress p;
        p.seconds = std::chrono::duration<double>(now - started_).count();
        p.best = best_;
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
      for (const InputCube& atom : LocalAtoms(table_, c.members, work_)) {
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

  void Record() {
    std::vector<StateSet> cover;
    for (const Class& c : classes_) cover.push_back(c.members);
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
    if (std::find(found_.begin(), found_.end(), cover) == found_.end()) found_.push_back(cover);
    if (static_cast<int32_t>(found_.size()) >= alternatives_) done_ = true;
  }

  void Node() {
    if (OutOfBudget()) {
      complete_ = false;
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
      Record();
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
      Node();
      classes_[static_cast<size_t>(i)] = saved;
      if (done_ || cut_) return;
    }
    if (k + 1 > limit_) return;
    Class fresh;
    for (int32_t s = 0; s < table_.states; ++s) fresh.mask.Add(s);
    fresh.implied.resize(atoms_);
    Grow(fresh, chosen);
    classes_.push_back(std::move(fresh));
    Node();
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
  return search.Run(alternatives, largerUpTo);
}

}  // namespace ormelo::states
