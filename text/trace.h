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
std::string Format(const char* fmt, ...);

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
void TraceXassignment(LineSink& sink, const std::string& prefix, const uint8_t* bits,
                      int32_t line, const int32_t* list0, const int32_t* list1,
                      int32_t pattern);

// Debugging probes. Their answers are fixed; they only decide which lines of
// the trace are written.
inline bool IsComboOfInterest() { return false; }
inline bool IsPatternComboOfInterest(int32_t /*pattern*/, int32_t /*combo*/) { return true; }
inline constexpr bool PausesOn() { return false; }
inline bool PauseHere(int32_t /*trial*/) { return PausesOn(); }

}  // namespace ormelo
