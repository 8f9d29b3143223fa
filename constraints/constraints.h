#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sets/sets.h"
#include "text/line_sink.h"

namespace ormelo {

// What the shape checks read (the trial's codes) and what they leave behind
// for the caller to read right after a call.
struct CheckState {
  CheckState();

  // Per slot 1..8 the trial's bit of x1, x2, x3; indexes 0 and 9 stay 0.
  std::array<uint8_t, 10> Xassign1{};
  std::array<uint8_t, 10> Xassign2{};
  std::array<uint8_t, 10> Xassign3{};
  int32_t DCused = 0;
  bool ComboOfInterest = false;
  std::array<std::string, 9> LiteralText;

  std::string CheckText;
  int32_t GroupLiteral[4]{};  // per line 1..3
  int32_t GroupStates[4]{};
  int32_t PairStates[2]{};
  int32_t MissingStates[4]{};
  std::string PairText;
  std::string PairTextA;
  std::string PairTextB;

  // Only written to when ComboOfInterest is set.
  LineSink* Trace = nullptr;

  const uint8_t* Xassign(int32_t v) const {
    return v == 1 ? Xassign1.data() : v == 2 ? Xassign2.data() : Xassign3.data();
  }
};

bool CheckConstraint(CheckState& cs, int32_t line, const int32_t* list, int32_t pattrn,
                     int32_t code);
bool FindGroupOfFour(CheckState& cs, int32_t line, const int32_t* list, int32_t n);
bool TestAdjacent(CheckState& cs, int32_t s1, int32_t s2);
// Appends to out so that a reused string keeps its buffer.
void PairTermText(const CheckState& cs, int32_t s1, int32_t s2, std::string& out);
bool CoverThreeByPairs(CheckState& cs, int32_t a, int32_t b, int32_t c);
bool CheckConstraint6(CheckState& cs, const int32_t* list, int32_t n);

bool CheckPatternConstraint(CheckState& cs, int32_t code, int32_t line, const int32_t* half0,
                            const int32_t* half1);
void SlotTermText(const CheckState& cs, int32_t slot, std::string& out);
// The product covering slot p and the last slot of list adjacent to it.
std::string AdjacentTermText(CheckState& cs, const int32_t* list, int32_t p);
// The literals on which every slot of list agrees (the whole code for one slot).
void CommonLiteralText(const CheckState& cs, const int32_t* list, std::string& out);

}  // namespace ormelo
