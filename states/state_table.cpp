/*
 * Restricts a machine to the states its start reaches and tabulates what those states do on
 * disjoint pieces of the input space. BuildStateTable renumbers the reached states, copies their
 * transitions under the new numbers, cuts the input space by each distinct transition cube and
 * fills one flat row per state. When the pieces outgrow maxAtoms it returns early, with the copied
 * lines but no rows; LocalAtoms then cuts just the lines of a chosen set of states, and ResponseOn
 * reads a state's behaviour on one of the resulting cubes. Both cutters share Cut.
 */
#include "states/state_table.h"

#include <algorithm>

namespace ormelo::states {
namespace {

// a cut by c, all disjoint: the pieces of a outside c, then a & c last.
void Cut(const InputCube& a, const InputCube& c, std::vector<InputCube>& out) {
  // A bit both cubes care about with different values means they share no point, so a goes out
  // whole and there is no a & c piece; a caller that drops the last piece must test the overlap
  // first.
  if (((a.value ^ c.value) & a.care & c.care) != 0) {
    out.push_back(a);
    return;
  }
  InputCube inside = a;
  // Each bit that c fixes and a leaves free splits off the half of the remainder that disagrees
  // with c. With a free everywhere and c fixing its low two bits to 01, the pieces are low bit 0,
  // then 11, then 01 as the inside.
  for (uint32_t free = c.care & ~a.care; free; free &= free - 1) {
    const uint32_t bit = free & (~free + 1);
    out.push_back({inside.value | (~c.value & bit), inside.care | bit});
    inside.value |= c.value & bit;
    inside.care |= bit;
  }
  out.push_back(inside);
}

}  // namespace

StateTable BuildStateTable(const Machine& machine, int32_t start, int64_t maxAtoms, int64_t& work) {
  StateTable table;
  const int32_t count = machine.StateCount();
  std::vector<std::vector<const Transition*>> from(static_cast<size_t>(count));
  for (const Transition& t : machine.transitions) from[static_cast<size_t>(t.from)].push_back(&t);

  std::vector<bool> reached(static_cast<size_t>(count), false);
  std::vector<int32_t> queue{start};
  reached[static_cast<size_t>(start)] = true;
  for (size_t i = 0; i < queue.size(); ++i) {
    for (const Transition* t : from[static_cast<size_t>(queue[i])]) {
      if (t->to == kNoState || reached[static_cast<size_t>(t->to)]) continue;
      reached[static_cast<size_t>(t->to)] = true;
      queue.push_back(t->to);
    }
  }
  table.reachable.assign(static_cast<size_t>(count), kNoState);
  for (int32_t s = 0; s < count; ++s) {
    if (!reached[static_cast<size_t>(s)]) continue;
    // Numbers follow the given state order, not the order of discovery, so the table does not
    // depend on how the queue ran.
    table.reachable[static_cast<size_t>(s)] = table.states++;
    table.given.push_back(s);
  }
  table.start = table.reachable[static_cast<size_t>(start)];
  for (const int32_t s : table.given) {
    std::vector<Transition>& own = table.lines.emplace_back();
    for (const Transition* t : from[static_cast<size_t>(s)]) {
      Transition copy = *t;
      copy.from = table.reachable[static_cast<size_t>(s)];
      if (copy.to != kNoState) copy.to = table.reachable[static_cast<size_t>(copy.to)];
      own.push_back(copy);
    }
  }

  std::vector<InputCube> cubes;
  for (const int32_t s : table.given)
    for (const Transition* t : from[static_cast<size_t>(s)]) cubes.push_back(t->input);
  std::sort(cubes.begin(), cubes.end(), [](const InputCube& a, const InputCube& b) {
    return a.care != b.care ? a.care < b.care : a.value < b.value;
  });
  cubes.erase(std::unique(cubes.begin(), cubes.end()), cubes.end());
  std::vector<InputCube> atoms{InputCube{}};
  std::vector<InputCube> cut;
  for (const InputCube& c : cubes) {
    cut.clear();
    for (const InputCube& a : atoms) Cut(a, c, cut);
    work += static_cast<int64_t>(cut.size());
    if (static_cast<int64_t>(cut.size()) > maxAtoms) {
      table.tooManyAtoms = true;
      return table;
    }
    atoms.swap(cut);
  }

  // Shifting a 64-bit value by 64 is undefined, so 64 outputs take the full mask directly.
  const uint64_t allOutputs =
      machine.outputCount >= 64 ? ~uint64_t{0} : (uint64_t{1} << machine.outputCount) - 1;
  uint64_t pointsCovered = 0;
  bool everyNext = true;
  for (const InputCube& atom : atoms) {
    std::vector<Response> responses;
    bool any = false;
    for (const int32_t s : table.given) {
      Response r;
      for (const Transition* t : from[static_cast<size_t>(s)]) {
        // One point stands for the whole atom: the cuts put each atom wholly inside or wholly
        // outside each transition cube.
        if (!t->input.Contains(atom.value)) continue;
        if (r.to == kNoState) r.to = t->to;
        // The first matching line that cares about an output decides it; the mask keeps later
        // lines from adding bits. If line one gives an output as 0 and line two gives it as 1, it
        // stays 0.
        r.outputValue |= t->outputValue & t->outputCare & ~r.outputCare;
        r.outputCare |= t->outputCare;
      }
      work += static_cast<int64_t>(from[static_cast<size_t>(s)].size());
      any = any || r.Specified();
      everyNext = everyNext && r.to != kNoState && r.outputCare == allOutputs;
      responses.push_back(r);
    }
    if (!any) continue;
    // Atoms are disjoint, so their point counts add up; with 3 inputs and 1 fixed bit an atom
    // counts 4 points.
    pointsCovered += uint64_t{1} << (machine.inputCount - std::popcount(atom.care));
    table.atoms.push_back(atom);
    for (const Response& r : responses) {
      table.next.push_back(r.to == kNoState ? kNoState
                                            : table.reachable[static_cast<size_t>(r.to)]);
      table.outputValue.push_back(r.outputValue);
      table.outputCare.push_back(r.outputCare);
    }
  }
  // The rows went in atom by atom; the table reads state by state.
  const size_t n = table.atoms.size();
  const auto transpose = [&](auto& v) {
    auto copy = v;
    for (size_t a = 0; a < n; ++a)
      for (size_t s = 0; s < static_cast<size_t>(table.states); ++s)
        v[s * n + a] = copy[a * static_cast<size_t>(table.states) + s];
  };
  transpose(table.next);
  transpose(table.outputValue);
  transpose(table.outputCare);
  table.completelySpecified = everyNext && pointsCovered == (uint64_t{1} << machine.inputCount);
  return table;
}

std::vector<InputCube> LocalAtoms(const StateTable& table, const StateSet& states, int64_t& work,
                                  const std::function<bool()>& stopped) {
  uint32_t steps = 0;
  const auto step = [&] {
    // The callback is asked on each 256th step, which keeps its cost small beside the cutting.
    if (stopped && (++steps & 255) == 0 && stopped()) throw AtomsStopped{};
  };
  std::vector<InputCube> cubes;
  states.ForEach([&](int32_t s) {
    for (const Transition& t : table.lines[static_cast<size_t>(s)]) cubes.push_back(t.input);
  });
  std::sort(cubes.begin(), cubes.end(), [](const InputCube& a, const InputCube& b) {
    return a.care != b.care ? a.care < b.care : a.value < b.value;
  });
  cubes.erase(std::unique(cubes.begin(), cubes.end()), cubes.end());
  // Only what lies inside some line is cut further.
  std::vector<InputCube> atoms, cut;
  for (const InputCube& c : cubes) {
    cut.clear();
    std::vector<InputCube> outside{c};
    for (const InputCube& a : atoms) Cut(a, c, cut);
    // The parts of c that no earlier atom holds become atoms of their own.
    for (const InputCube& a : atoms) {
      step();
      std::vector<InputCube> next;
      for (const InputCube& o : outside) {
        if (!o.Overlaps(a)) {
          next.push_back(o);
          continue;
        }
        std::vector<InputCube> pieces;
        Cut(o, a, pieces);
        pieces.pop_back();  // o inside a
        next.insert(next.end(), pieces.begin(), pieces.end());
      }
      outside.swap(next);
    }
    cut.insert(cut.end(), outside.begin(), outside.end());
    work += static_cast<int64_t>(cut.size());
    atoms.swap(cut);
  }
  return atoms;
}

Response ResponseOn(const StateTable& table, int32_t state, const InputCube& atom) {
  Response r;
  for (const Transition& t : table.lines[static_cast<size_t>(state)]) {
    if (!t.input.Contains(atom.value)) continue;
    if (r.to == kNoState) r.to = t.to;
    r.outputValue |= t.outputValue & t.outputCare & ~r.outputCare;
    r.outputCare |= t.outputCare;
  }
  return r;
}

}  // namespace ormelo::states
