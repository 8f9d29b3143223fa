/*
 * Turns a state machine into smaller ones that answer as it does from the chosen start.
 * MinimiseStates builds a table of the reachable states, then takes one of two paths: block
 * refinement when the table is completely specified on common atoms, otherwise a pairwise
 * compatibility relation handed to the closed cover search. Both paths yield covers, lists of
 * state classes, which Build turns into machines that are compared with the given one before being
 * kept. When nothing is kept, KeepOnlyTheGivenMachine supplies the given machine, so a returned
 * result has at least one machine. The work counter runs through table building, compatibility and
 * search, so each stage leaves less budget for the next.
 */
#include "states/state_minimisation.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <stdexcept>
#include <tuple>

#include "states/closed_cover.h"
#include "states/state_table.h"

namespace ormelo {
namespace {

using states::StateSet;
using states::StateTable;

// Two states are compatible unless some input sequence makes them give
// different values of an output both specify.
std::vector<StateSet> Compatible(const StateTable& t, int64_t& work) {
  const int32_t n = t.states;
  const size_t atoms = t.atoms.size();
  std::vector<StateSet> compatible(static_cast<size_t>(n));
  // Every pair starts as compatible, each state with itself included, and the passes below only
  // ever remove pairs. A state is never parted from itself, because those passes visit p < q
  // alone.
  for (int32_t p = 0; p < n; ++p)
    for (int32_t q = 0; q < n; ++q) compatible[static_cast<size_t>(p)].Add(q);
  // Both directions go together, so the relation stays symmetric and later lookups may ask in
  // either order.
  const auto part = [&](int32_t p, int32_t q) {
    compatible[static_cast<size_t>(p)].Remove(q);
    compatible[static_cast<size_t>(q)].Remove(p);
  };
  for (int32_t p = 0; p < n; ++p)
    for (int32_t q = p + 1; q < n; ++q) {
      for (size_t a = 0; a < atoms; ++a) {
        const size_t i = t.At(p, a), j = t.At(q, a);
        // A clash needs an output bit that both states specify and give differently. With cares 11
        // and 01 and values 10 and 01 the xor is 11, the shared care is 01, and the result 01
        // parts the pair. With cares 10 and 01 nothing is shared, so the pair stays.
        if ((t.outputCare[i] & t.outputCare[j] & (t.outputValue[i] ^ t.outputValue[j])) != 0) {
          part(p, q);
          break;
        }
      }
      work += static_cast<int64_t>(atoms);
    }
  // Incompatibility spreads backwards from next states to the pairs that lead to them, so passes
  // repeat until one removes nothing. It ends because each further pass needs a removal and there
  // are finitely many pairs.
  for (bool changed = true; changed;) {
    changed = false;
    for (int32_t p = 0; p < n; ++p)
      for (int32_t q = p + 1; q < n; ++q) {
        if (!compatible[static_cast<size_t>(p)].Has(q)) continue;
        for (size_t a = 0; a < atoms; ++a) {
          const int32_t np = t.next[t.At(p, a)], nq = t.next[t.At(q, a)];
          // A missing next state puts no demand on the pair. Two equal next states pass as well,
          // since each state is still compatible with itself.
          if (np == kNoState || nq == kNoState || compatible[static_cast<size_t>(np)].Has(nq))
            continue;
          part(p, q);
          changed = true;
          break;
        }
        work += static_cast<int64_t>(atoms);
      }
  }
  return compatible;
}

// The same on the cuts of each pair's own lines, for inputs too many to
// cut into common atoms.
std::vector<StateSet> CompatibleLocally(const StateTable& t, int64_t& work,
                                        const std::function<bool()>& stopped) {
  const int32_t n = t.states;
  std::vector<StateSet> compatible(static_cast<size_t>(n));
  for (int32_t p = 0; p < n; ++p)
    for (int32_t q = 0; q < n; ++q) compatible[static_cast<size_t>(p)].Add(q);
  // Next-state pairs that each pair p < q depends on, stored at p * n + q. They are gathered once,
  // so the passes below need not cut the lines into atoms again.
  std::vector<std::vector<std::pair<int32_t, int32_t>>> implied(static_cast<size_t>(n) *
                                                                static_cast<size_t>(n));
  const auto part = [&](int32_t p, int32_t q) {
    compatible[static_cast<size_t>(p)].Remove(q);
    compatible[static_cast<size_t>(q)].Remove(p);
  };
  for (int32_t p = 0; p < n; ++p)
    for (int32_t q = p + 1; q < n; ++q) {
      StateSet both;
      both.Add(p);
      both.Add(q);
      // LocalAtoms may throw AtomsStopped when stopped says so. That leaves this function with no
      // result, and MinimiseStates catches it.
      for (const InputCube& atom : states::LocalAtoms(t, both, work, stopped)) {
        const Response a = states::ResponseOn(t, p, atom), b = states::ResponseOn(t, q, atom);
        if ((a.outputCare & b.outputCare & (a.outputValue ^ b.outputValue)) != 0) {
          // The implied list may be left partial here, which does no harm: the passes below skip a
          // pair that is already parted.
          part(p, q);
          break;
        }
        // Equal next states are left out because a state is always compatible with itself. The
        // pair may be stored with the larger state first, which works because the relation is
        // symmetric.
        if (a.to != kNoState && b.to != kNoState && a.to != b.to)
          implied[static_cast<size_t>(p) * static_cast<size_t>(n) + q].emplace_back(a.to, b.to);
      }
    }
  for (bool changed = true; changed;) {
    changed = false;
    for (int32_t p = 0; p < n; ++p)
      for (int32_t q = p + 1; q < n; ++q) {
        if (!compatible[static_cast<size_t>(p)].Has(q)) continue;
        for (const auto& [a, b] : implied[static_cast<size_t>(p) * static_cast<size_t>(n) + q]) {
          if (compatible[static_cast<size_t>(a)].Has(b)) continue;
          part(p, q);
          changed = true;
          break;
        }
        ++work;
      }
  }
  return compatible;
}

// Moore's refinement: states stay together while every atom's outputs and
// next blocks agree.
std::vector<StateSet> Partition(const StateTable& t, int64_t& work) {
  // Needs a completely specified table: outputs are compared without their care bits, and next
  // states index block with no test for kNoState.
  const int32_t n = t.states;
  const size_t atoms = t.atoms.size();
  std::vector<int32_t> block(static_cast<size_t>(n), 0);
  int32_t blocks = 0;
  {
    std::map<std::vector<uint64_t>, int32_t> ids;
    for (int32_t s = 0; s < n; ++s) {
      std::vector<uint64_t> key;
      for (size_t a = 0; a < atoms; ++a) key.push_back(t.outputValue[t.At(s, a)]);
      // Numbers are handed out in order of first appearance, so state 0 is always in block 0. If
      // states 0, 1 and 2 have keys x, y and x, they get blocks 0, 1 and 0.
      const auto [it, added] = ids.emplace(key, static_cast<int32_t>(ids.size()));
      block[static_cast<size_t>(s)] = it->second;
      work += static_cast<int64_t>(atoms);
    }
    blocks = static_cast<int32_t>(ids.size());
  }
  for (;;) {
    std::map<std::vector<int32_t>, int32_t> ids;
    std::vector<int32_t> next(static_cast<size_t>(n));
    for (int32_t s = 0; s < n; ++s) {
      // The state's own block leads the key, so a round can split blocks but never join them. The
      // stopping test below depends on this.
      std::vector<int32_t> key{block[static_cast<size_t>(s)]};
      for (size_t a = 0; a < atoms; ++a)
        key.push_back(block[static_cast<size_t>(t.next[t.At(s, a)])]);
      const auto [it, added] = ids.emplace(key, static_cast<int32_t>(ids.size()));
      next[static_cast<size_t>(s)] = it->second;
      work += static_cast<int64_t>(atoms);
    }
    block = next;
    // As blocks only split, an unchanged count means an unchanged partition.
    if (static_cast<int32_t>(ids.size()) == blocks) break;
    blocks = static_cast<int32_t>(ids.size());
  }
  std::vector<StateSet> classes(static_cast<size_t>(blocks));
  for (int32_t s = 0; s < n; ++s)
    classes[static_cast<size_t>(block[static_cast<size_t>(s)])].Add(s);
  return classes;
}

// Neighbouring cubes with the same response become one.
void MergeCubes(std::vector<InputCube>& cubes) {
  // Each merge shortens the list by one and restarts the scan, since the widened cube may now pair
  // with one already passed. The caller must pass only cubes with the same response.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < cubes.size() && !merged; ++i)
      for (size_t j = i + 1; j < cubes.size(); ++j) {
        const uint32_t differ = cubes[i].value ^ cubes[j].value;
        if (cubes[i].care != cubes[j].care || std::popcount(differ) != 1) continue;
        // The differing bit leaves both value and care, so it cannot show up in a later xor.
        // Values 10 and 11 under care 11 become value 10, care 10.
        cubes[i] = {cubes[i].value & ~differ, cubes[i].care & ~differ};
        cubes.erase(cubes.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
        break;
      }
  }
}

// A state of several classes is read as the first of them, or with last
// the last, and so is a next state several classes could be.
MinimisedMachine Build(const Machine& given, const StateTable& t, std::vector<StateSet> cover,
                       bool last, const std::function<bool()>& stopped) {
  const auto least = [](const StateSet& s) {
    int32_t first = kMachineMaxStates;
    s.ForEach([&](int32_t x) { first = std::min(first, x); });
    return first;
  };
  // Class numbers become state numbers of the new machine, and the first and last readings follow
  // this order. Sorting makes both independent of the order in which the classes were found.
  std::sort(cover.begin(), cover.end(), [&](const StateSet& a, const StateSet& b) {
    return least(a) != least(b) ? least(a) < least(b) : a < b;
  });
  MinimisedMachine out;
  Machine& m = out.machine;
  m.inputCount = given.inputCount;
  m.inputNames = given.inputNames;
  m.outputCount = given.outputCount;
  m.outputNames = given.outputNames;
  out.stateClass.assign(static_cast<size_t>(given.StateCount()), kNoState);
  const int32_t classes = static_cast<int32_t>(cover.size());
  for (int32_t c = 0; c < classes; ++c) {
    std::vector<int32_t> members;
    std::string name;
    cover[static_cast<size_t>(c)].ForEach([&](int32_t s) {
      const int32_t g = t.given[static_cast<size_t>(s)];
      members.push_back(g);
      // Classes are visited in increasing number, so overwriting leaves the last class that holds
      // the state, and writing only once leaves the first.
      if (last || out.stateClass[static_cast<size_t>(g)] == kNoState)
        out.stateClass[static_cast<size_t>(g)] = c;
      name += (name.empty() ? "" : "+") + given.stateNames[static_cast<size_t>(g)];
    });
    // Joined names can collide: a state itself named "a+b" and a class of states a and b would
    // read alike.
    while (std::find(m.stateNames.begin(), m.stateNames.end(), name) != m.stateNames.end())
      name += "'";
    m.stateNames.push_back(name);
    out.classes.push_back(members);
  }
  m.resetState = out.stateClass[static_cast<size_t>(t.given[static_cast<size_t>(t.start)])];
  // The first (or last) class that holds every state in the set.
  const auto holder = [&](const StateSet& need) {
    // With last set, three classes are tried as 2, 1, 0. In a closed cover some class holds the
    // whole set, so the throw below means the cover broke that rule.
    for (int32_t i = 0; i < classes; ++i) {
      const int32_t c = last ? classes - 1 - i : i;
      if (need.SubsetOf(cover[static_cast<size_t>(c)])) return c;
    }
    throw std::logic_error("the state classes are not closed");
  };
  for (int32_t c = 0; c < classes; ++c) {
    const StateSet& members = cover[static_cast<size_t>(c)];
    // A class of one state keeps the given lines with their own cubes, only renumbered. Its next
    // states are single states too, so stateClass picks the same class that holder would.
    if (members.Count() == 1) {
      const int32_t g = t.given[static_cast<size_t>(least(members))];
      for (const Transition& tr : given.transitions) {
        if (tr.from != g) continue;
        Transition copy = tr;
        copy.from = c;
        if (tr.to != kNoState) copy.to = out.stateClass[static_cast<size_t>(tr.to)];
        m.transitions.push_back(copy);
      }
      continue;
    }
    // Atom by atom, then the atoms that do the same as one.
    std::map<std::tuple<int32_t, uint64_t, uint64_t>, std::vector<InputCube>> byResponse;
    std::vector<std::tuple<int32_t, uint64_t, uint64_t>> order;
    // This count is local and dropped, so building a machine does not use up the work budget.
    int64_t work = 0;
    const std::vector<InputCube> atoms =
        t.tooManyAtoms ? states::LocalAtoms(t, members, work, stopped) : t.atoms;
    for (size_t a = 0; a < atoms.size(); ++a) {
      StateSet next;
      uint64_t value = 0, care = 0;
      // Joins what the members specify. They are pairwise compatible, so no two disagree on a bit
      // both specify, and or-ing the values is enough. Value 01 with care 01 and value 00 with
      // care 10 give value 01 with care 11.
      members.ForEach([&](int32_t s) {
        const Response r = t.tooManyAtoms ? states::ResponseOn(t, s, atoms[a])
                                          : Response{t.next[t.At(s, a)], t.outputValue[t.At(s, a)],
                                                     t.outputCare[t.At(s, a)]};
        if (r.to != kNoState) next.Add(r.to);
        value |= r.outputValue & r.outputCare;
        care |= r.outputCare;
      });
      // No member specifies anything here, so no line is written and the input stays unspecified
      // in the new machine.
      if (next.Empty() && care == 0) continue;
      const std::tuple<int32_t, uint64_t, uint64_t> key{next.Empty() ? kNoState : holder(next),
                                                        value, care};
      auto [it, added] = byResponse.try_emplace(key);
      if (added) order.push_back(key);
      it->second.push_back(atoms[a]);
    }
    std::vector<Transition> lines;
    for (const auto& key : order) {
      std::vector<InputCube>& cubes = byResponse[key];
      MergeCubes(cubes);
      for (const InputCube& cube : cubes) {
        Transition& tr = lines.emplace_back();
        tr.input = cube;
        tr.from = c;
        tr.to = std::get<0>(key);
        tr.outputValue = std::get<1>(key);
        tr.outputCare = std::get<2>(key);
      }
    }
    // In input order, as a file would list them.
    std::sort(lines.begin(), lines.end(), [](const Transition& a, const Transition& b) {
      // On equal values the cube with the larger care comes first: value 00 with care 11 goes
      // before value 00 with care 01.
      return a.input.value != b.input.value ? a.input.value < b.input.value
                                            : a.input.care > b.input.care;
    });
    m.transitions.insert(m.transitions.end(), lines.begin(), lines.end());
  }
  return out;
}

}  // namespace

std::optional<StateMinimisation> MinimiseStates(const Machine& machine,
                                                const StateMinimisationOptions& options) {
  const int32_t count = machine.StateCount();
  if (count == 0) return std::nullopt;
  const int32_t start = options.start != kNoState        ? options.start
                        : machine.resetState != kNoState ? machine.resetState
                                                         : 0;
  if (start < 0 || start >= count) return std::nullopt;

  const auto began = std::chrono::steady_clock::now();
  // Polled by the compatibility stage and, through checkStopped, by the checks. Time is measured
  // from before the table is built, and a limit of 0 leaves only the flag.
  const auto stopped = [&] {
    return (options.stop != nullptr && options.stop->load()) ||
           (options.timeLimitSeconds > 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() >=
                options.timeLimitSeconds);
  };
  StateMinimisation result;
  result.statesBefore = count;
  const StateTable table = states::BuildStateTable(machine, start, options.commonCuts, result.work);
  result.reachable = table.states;
  std::vector<std::vector<StateSet>> covers;
  size_t fewest = 1;  // covers of the least size, before any larger
  // Both conditions matter, because Partition reads the common atoms and has no way to treat
  // unspecified entries. Its block count is the minimum, so it serves as the lower bound at once.
  if (table.completelySpecified && !table.tooManyAtoms) {
    result.completelySpecified = true;
    covers.push_back(Partition(table, result.work));
    result.proven = true;
    result.lowerBound = static_cast<int32_t>(covers[0].size());
  } else {
    std::vector<StateSet> compatible;
    bool compatibleCut = false;
    try {
      compatible = table.tooManyAtoms ? CompatibleLocally(table, result.work, stopped)
                                      : Compatible(table, result.work);
    } catch (const states::AtomsStopped&) {
      // Cut before any pair was settled: each state is compatible with
      // itself alone, so the states stay as they are.
      compatible.assign(static_cast<size_t>(table.states), StateSet{});
      for (int32_t s = 0; s < table.states; ++s) compatible[static_cast<size_t>(s)].Add(s);
      result.cut = compatibleCut = true;
    }
    states::CoverLimits limits;
    // The search gets what the table and the compatibility stage left over, and never a negative
    // amount.
    limits.work = std::max<int64_t>(0, options.workBudget - result.work);
    if (options.timeLimitSeconds > 0) {
      // Counted from began, so the search's deadline is the same instant at which stopped starts
      // to say yes.
      limits.deadline = began + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>(options.timeLimitSeconds));
    }
    limits.stop = options.stop;
    limits.threads = options.threads;
    limits.progress = options.progress;
    states::CoverSearch search = states::FindClosedCovers(
        table, compatible, std::max(1, options.alternatives), options.largerUpTo, limits);
    result.work += search.work;
    fewest = static_cast<size_t>(search.fewest);
    covers = std::move(search.covers);
    result.proven = search.proven;
    result.lowerBound = search.lowerBound;
    if (compatibleCut) {
      // The cover search's bound holds for the states as they are, not for
      // the merges that were never looked at.
      result.lowerBound = std::min(1, table.states);
      // With five reachable states left unmerged the bound is 1 and the cover has 5 classes, so
      // nothing is proven. With a single reachable state both are 1 and the result is still
      // proven.
      result.proven =
          !covers.empty() && result.lowerBound == static_cast<int32_t>(covers[0].size());
    }
    result.cut = result.cut || search.cut;
  }
  // Each cover read the first way, then, where classes share states, the
  // other: the encodings may differ. The fewest states first, then any of
  // one more, as many of each.
  const size_t wanted = static_cast<size_t>(std::max(1, options.alternatives));
  // Compared with the total number of machines kept, which is why it is raised again before the
  // larger covers.
  size_t limit = wanted;
  // A machine whose check the stop cuts is not given out, nor any after
  // it: a check takes as long on a cut search's machine as on any.
  std::optional<std::chrono::steady_clock::time_point> stopSeen;
  // The grace period starts at the first poll that notices the stop, and stopSeen is shared, so
  // later checks get no fresh period. With 0.05 s, a stop first seen at 10.00 s ends the check at
  // the first poll from 10.05 s on.
  const auto checkStopped = [&] {
    if (!stopped()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (!stopSeen) stopSeen = now;
    return std::chrono::duration<double>(now - *stopSeen).count() >= options.checkGraceSeconds;
  };
  const auto add = [&](const std::vector<StateSet>& cover, bool last) {
    if (result.machines.size() >= limit || result.checkCut) return;
    std::optional<MinimisedMachine> built;
    std::optional<std::string> difference;
    try {
      built = Build(machine, table, cover, last, checkStopped);
      difference = BehaviourDifference(machine, start, built->machine, built->machine.resetState,
                                       checkStopped);
    } catch (const states::AtomsStopped&) {
    }
    // No value means either that Build was interrupted by AtomsStopped or that the comparison was.
    // Both count as a cut check, and the early return above then turns away the covers that
    // follow.
    if (!difference) {
      result.checkCut = true;
      return;
    }
    if (!difference->empty())
      throw std::logic_error("the minimised machine does not do what the given one does (" +
                             *difference + ")");
    // Different covers or readings can give the same machine. Only the transitions and the reset
    // state are compared, and a duplicate takes no place under the limit.
    for (const MinimisedMachine& other : result.machines)
      if (other.machine.transitions == built->machine.transitions &&
          other.machine.resetState == built->machine.resetState)
        return;
    result.machines.push_back(*std::move(built));
  };
  const auto addAll = [&](size_t from, size_t to) {
    // The first reading of every cover in the range comes before any second reading, so when the
    // limit is tight, different covers win over rereadings of one.
    for (size_t i = from; i < to; ++i) add(covers[i], false);
    for (size_t i = from; i < to; ++i) {
      // Finds whether a class overlaps the union of those before it. For {0,1} and {1,2} the
      // second meets the union in {1}, so the cover is shared. In disjoint classes each state has
      // one home and both readings would be the same.
      StateSet seen;
      bool shared = false;
      for (const StateSet& c : covers[i]) {
        StateSet both = seen;
        both &= c;
        shared = shared || !both.Empty();
        seen |= c;
      }
      if (shared) add(covers[i], true);
    }
  };
  // A state each and none unreachable: that is the given machine, which
  // needs no check (on dense lines a check takes seconds).
  const bool unmerged = table.states == count && !covers.empty() &&
                        covers[0].size() == static_cast<size_t>(count) &&
                        std::all_of(covers[0].begin(), covers[0].end(),
                                    [](const StateSet& c) { return c.Count() == 1; });
  if (!unmerged) {
    addAll(0, std::min(fewest, covers.size()));
    result.fewestMachines = static_cast<int32_t>(result.machines.size());
    // Leaves room for wanted more machines whatever the first round kept: with 3 wanted and 2
    // kept, the limit becomes 5.
    limit = result.machines.size() + wanted;
    addAll(std::min(fewest, covers.size()), covers.size());
  }
  // Reached with no machines when nothing merged, when no cover was found, or when the first check
  // was cut. The access to machines[0] below relies on this step.
  if (result.machines.empty()) KeepOnlyTheGivenMachine(result, machine, start);
  result.cut = result.cut || result.checkCut;
  result.statesAfter = result.machines[0].machine.StateCount();
  return result;
}

// Needs result.lowerBound to be set already, since proven is worked out from it. Machines gathered
// earlier are discarded, while cut, checkCut and work are left as they were.
void KeepOnlyTheGivenMachine(StateMinimisation& result, const Machine& machine, int32_t start) {
  // The given machine needs no check to do what it does.
  const int32_t count = machine.StateCount();
  result.machines.clear();
  result.givenOnly = true;
  result.fewestMachines = 1;
  MinimisedMachine& given = result.machines.emplace_back();
  given.machine = machine;
  // The start may come from the options or default to state 0, so it is written into the copy to
  // make the machine begin where the caller asked.
  given.machine.resetState = start;
  // Unreachable states are kept as well, so class numbers equal the given state numbers and
  // statesAfter is the full count.
  for (int32_t s = 0; s < count; ++s) {
    given.classes.push_back({s});
    given.stateClass.push_back(s);
  }
  result.statesAfter = count;
  result.proven = count == result.lowerBound;
}

}  // namespace ormelo
