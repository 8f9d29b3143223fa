#pragma once

// Inside optimum/: the next-state and output functions of a machine under a
// whole or partial encoding, as truth tables (small) or cube lists (any
// size). A state without a code contributes nothing: its rows and the
// next-state bits that lead to it are don't-cares, so the functions of a
// partial encoding cost no more than those of any completion.

#include <cstdint>
#include <string>
#include <vector>

#include "logic/cube.h"
#include "logic/exact.h"
#include "logic/sop.h"
#include "model/machine.h"
#include "optimum/flip_flops.h"

namespace ormelo {

inline constexpr uint32_t kNoCode = UINT32_MAX;
// Functions of up to this many variables are worked on as truth tables.
inline constexpr int32_t kMaxTableVariables = 16;

class MachineFunctions {
 public:
  // For a search, with the working forms Tables and Affinity need; without,
  // only what whole encodings need (Cubes, OnOffTables), which costs little
  // more than keeping the machine.
  enum class Use { Search, WholeEncodings };
  MachineFunctions(const Machine& machine, FlipFlopKind kind, int32_t bits, Use use = Use::Search);

  const Machine& GetMachine() const { return *machine_; }
  FlipFlopKind Kind() const { return kind_; }
  int32_t Bits() const { return bits_; }
  int32_t States() const { return machine_->StateCount(); }
  int32_t Variables() const { return inputs_ + bits_; }
  // D1..DK, T1..TK or J1, K1, J2, K2, ...; then Z1..Zm.
  int32_t NextStateCount() const { return kind_ == FlipFlopKind::JK ? 2 * bits_ : bits_; }
  int32_t FunctionCount() const { return NextStateCount() + outputs_; }
  // The code bit (0 is x1) a next-state function belongs to.
  int32_t BitOf(int32_t function) const {
    return kind_ == FlipFlopKind::JK ? function / 2 : function;
  }
  std::string Name(int32_t function) const;

  bool TablesFit() const { return Variables() <= kMaxTableVariables; }
  // Every function under codes (kNoCode: not yet coded). Needs TablesFit().
  // Returns the steps of work it took: rows visited.
  int64_t Tables(const std::vector<uint32_t>& codes, std::vector<TruthTable>& out) const;
  // One function's on and off cubes under a whole encoding.
  void Cubes(const std::vector<uint32_t>& codes, int32_t function, std::vector<Cube>& on,
             std::vector<Cube>& off) const;
  // Every function under a whole encoding as cubes for the heuristic and
  // shared covers: its on cubes, and don't-cares where no transition gives
  // it a value. on and off are working memory.
  MultiFunction CubeFunctions(const std::vector<uint32_t>& codes, std::vector<Cube>& on,
                              std::vector<Cube>& off) const;
  // Every function under a whole encoding: cared where some transition gives
  // it a value, 1 where one gives 1 (the points of Cubes' on and off cubes).
  // Needs at most kMaxTruthTableVariables variables and every
  // transition's input within the inputs.
  void OnOffTables(const std::vector<uint32_t>& codes, std::vector<TruthTable>& out) const;

  // How often two states' transitions meet: used to seed encodings.
  const std::vector<std::vector<uint32_t>>& Affinity() const { return affinity_; }

 private:
  struct Entry {
    uint32_t input;
    int32_t to;
    uint64_t outputValue;
    uint64_t outputCare;
  };

  // The rows of each state (Tables) and how often states meet (Affinity).
  void BuildRows();
  void BuildAffinity();

  // The value function f takes at a row of state `from` (code `code`),
  // going to `to` (code `toCode`): 0, 1, or -1 for a don't-care.
  int Value(int32_t function, uint32_t code, uint32_t toCode, const Entry& e) const;

  const Machine* machine_;
  FlipFlopKind kind_;
  int32_t bits_;
  int32_t inputs_;
  int32_t outputs_;
  Use use_;
  std::vector<std::vector<Entry>> rows_;  // per state, when tables fit
  std::vector<std::vector<uint32_t>> affinity_;
};

}  // namespace ormelo
