#pragma once

// Fixed output texts of the diagnostic trace and the fixed triggers that
// decide where some of its lines appear; the numbers in them are place marks
// that readers of the trace look for, not values, so keep them as they are.

#include <cstdint>

namespace ormelo::marks {

// First phase: per-fit lines from this pattern on, and lines for some
// x-assignments, halves and line-combo entries.
inline constexpr int32_t kPatternTraceFrom = 30;
inline constexpr const char* kFitCounts = "(278)Count0,pattrn0, Count1,pattrn1: ";
inline constexpr const char* kXassignment = "doing 0xCA || 0xCB";
inline constexpr const char* kXassignmentHalf0 = "doing ACEH for 0xCA or 0xCB";
inline constexpr bool IsMarkedXassignment(int32_t xassign) {
  return xassign == 0xCA || xassign == 0xCB;
}
inline constexpr bool IsMarkedHalf0(int32_t bitword0) {
  return bitword0 == 0x15 || bitword0 == 0x95;
}
inline constexpr int32_t kEntryWithPattern = 100;  // "P, const0 for 100:"
inline constexpr int32_t kEntryWithBitwords = 50;  // "entry 50 (with bitwords):"

// A traced trial.
inline constexpr const char* kSpreadBitword3 = "BitwordXassign3 at 652:  ";
inline constexpr const char* kUniqueness[4] = {
    "", "Xassign1 at 720: ", "Xassign2 at 720: ", "Xassign3 at 720: "};
inline constexpr const char* kLine2Start = "at 935";
inline constexpr const char* kLine3Common = "1000:   ";
inline constexpr const char* kLine3Half1 = "1040:   ";
inline constexpr const char* kLinePassed[4] = {"",
                                               "Eq1 @ 800 :  ", "Eq2 @ 1030 :  ", "Eq3 @ 985 :  "};
inline constexpr const char* kPair49Fails = "Constraint5 fails @ 437";

// Pause points, written only where PauseHere holds (text/trace.h).
inline constexpr const char* kPauseTrial = "we're at 677";
inline constexpr const char* kPauseSpread = "we're at 731";
inline constexpr const char* kPauseUnique = "we're at 745";
inline constexpr const char* kPauseHalf0[2] = {"we're at 860", "we're at 875"};
inline constexpr const char* kPauseHalf0States = "L1states0 at 870:  ";
inline constexpr const char* kPauseHalf0Passed[2] = {"we're at 882", "we're at 891"};
inline constexpr const char* kPauseLinePassed[4] = {"", "we're at 904", "we're at 977", ""};

}  // namespace ormelo::marks
