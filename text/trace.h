#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/line_sink.h"

namespace ormelo {

// printf-style formatting for trace lines: "%d" and "%i" (int), "%x"
// (unsigned), "%s" and "%%", without flags or widths.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string
Format(const char* fmt, ...);

// The lists here are the search's state lists; only the first eight entries
// are written.
// The same forms appended to a line under construction.
void AppendInt(std::string& out, int32_t value);
void AppendHex(std::string& out, uint32_t value);

std::string StatesText(const std::string& prefix, const int32_t* list);  // TraceStates' line
void StatesTextInto(std::string& out, std::string_view prefix, const int32_t* list);
void TraceStates(LineSink& sink, const std::string& prefix, const int32_t* list);
void TraceCodeBits(LineSink& sink, const std::string& prefix, const uint8_t* bits);
void TraceHex(LineSink& sink, const std::string& prefix, int32_t value);
void TraceXassignment(LineSink& sink, const std::string& prefix, const uint8_t* bits, int32_t line,
                      const int32_t* list0, const int32_t* list1, int32_t pattern);

// Debugging probes, fixed at build time. They pick which trials and fits the
// trace follows in detail and never change what a search finds:
// - IsComboOfInterest: trace every step of every trial (off; the diagnostics
//   switch SearchState::TraceAllTrials has the same effect at run time);
// - IsPatternComboOfInterest: the per-fit lines of the first phase (on);
// - PauseHere: pause points inside a trial. Where one holds, the trial writes
//   its "we're at" lines and calls SearchHost::Pause, which may show "pause"
//   and wait; PausesOn() is false, so that path never runs, and the search
//   visits the untraced trials in bulk only while it stays so.
inline bool IsComboOfInterest() { return false; }
inline bool IsPatternComboOfInterest(int32_t /*pattern*/, int32_t /*combo*/) { return true; }
inline constexpr bool PausesOn() { return false; }
inline bool PauseHere(int32_t /*trial*/) { return PausesOn(); }

}  // namespace ormelo
