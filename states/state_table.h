#pragma once

// Inside states/: the machine over the states its start reaches, its input
// space cut into cubes (atoms) that no transition cuts further, so that
// every state does one thing on each atom.

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/machine.h"

namespace ormelo::states {

// A set of up to kMachineMaxStates states.
struct StateSet {
  std::array<uint64_t, kMachineMaxStates / 64> words{};

  void Add(int32_t s) { words[static_cast<size_t>(s) >> 6] |= uint64_t{1} << (s & 63); }
  void Remove(int32_t s) { words[static_cast<size_t>(s) >> 6] &= ~(uint64_t{1} << (s & 63)); }
  bool Has(int32_t s) const { return (words[static_cast<size_t>(s) >> 6] >> (s & 63)) & 1; }
  bool Empty() const {
    for (uint64_t w : words)
      if (w) return false;
    return true;
  }
  int32_t Count() const {
    int32_t n = 0;
    for (uint64_t w : words) n += std::popcount(w);
    return n;
  }
  bool SubsetOf(const StateSet& o) const {
    for (size_t i = 0; i < words.size(); ++i)
      if (words[i] & ~o.words[i]) return false;
    return true;
  }
  StateSet& operator|=(const StateSet& o) {
    for (size_t i = 0; i < words.size(); ++i) words[i] |= o.words[i];
    return *this;
  }
  StateSet& operator&=(const StateSet& o) {
    for (size_t i = 0; i < words.size(); ++i) words[i] &= o.words[i];
    return *this;
  }
  // The members in increasing order.
  template <typename F>
  void ForEach(F f) const {
    for (size_t i = 0; i < words.size(); ++i)
      for (uint64_t w = words[i]; w; w &= w - 1)
        f(static_cast<int32_t>(i * 64 + static_cast<size_t>(std::countr_zero(w))));
  }
  friend bool operator==(const StateSet&, const StateSet&) = default;
  friend auto operator<=>(const StateSet&, const StateSet&) = default;
};

struct StateTable {
  int32_t states = 0;              // reachable ones, numbered 0.. in the given order
  std::vector<int32_t> given;      // reachable number -> given state
  std::vector<int32_t> reachable;  // given state -> reachable number, or kNoState
  int32_t start = 0;               // reachable number of the start
  std::vector<InputCube> atoms;    // where some reachable state specifies something
  // Index state * atoms.size() + atom.
  std::vector<int32_t> next;  // reachable number, or kNoState
  std::vector<uint64_t> outputValue;
  std::vector<uint64_t> outputCare;
  // Every state has a next state and every output at every input point.
  bool completelySpecified = false;
  // The transitions cut the inputs into more cubes than allowed: atoms
  // and the rows above are empty, and states are compared on the cuts of
  // their own lines alone (LocalAtoms).
  bool tooManyAtoms = false;
  // Per reachable state its lines, next states in reachable numbers.
  std::vector<std::vector<Transition>> lines;

  size_t At(int32_t state, size_t atom) const {
    return static_cast<size_t>(state) * atoms.size() + atom;
  }
};

// work grows by the cubes cut and the transitions read.
StateTable BuildStateTable(const Machine& machine, int32_t start, int64_t maxAtoms, int64_t& work);

// LocalAtoms asked to stop part way: it has no atoms to give.
struct AtomsStopped {};

// The cubes, where some of the states says something, on which each of them
// does one thing: their own lines cut one another. stopped, when given, is
// asked now and then and throws AtomsStopped once it says so.
std::vector<InputCube> LocalAtoms(const StateTable& table, const StateSet& states, int64_t& work,
                                  const std::function<bool()>& stopped = {});

// What the state does on a cube inside one of its atoms.
Response ResponseOn(const StateTable& table, int32_t state, const InputCube& atom);

}  // namespace ormelo::states
