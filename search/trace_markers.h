#pragma once

// Fixed output texts and triggers of the diagnostic trace. They are part of
// the trace as it is read, not derived from anything: keep them as they are.

#include <cstdint>

namespace ormelo {

// First phase.
inline constexpr int32_t kPatternTraceFrom = 30;  // per-fit lines from this pattern on
inline constexpr const char* kMarkXassignment = "doing 0xCA || 0xCB";
inline constexpr const char* kMarkXassignmentHalf0 = "doing ACEH for 0xCA or 0xCB";
inline constexpr bool IsMarkedXassignment(int32_t xassign) { return xassign == 0xCA || xassign == 0xCB; }
inline constexpr bool IsMarkedHalf0(int32_t bitword0) { return bitword0 == 0x15 || bitword0 == 0x95; }
inline constexpr int32_t kMarkedEntryPattern = 100;   // "P, const0 for 100:"
inline constexpr int32_t kMarkedEntryBitwords = 50;   // "entry 50 (with bitwords):"

}  // namespace ormelo
