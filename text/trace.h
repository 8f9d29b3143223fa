#pragma once

#include <cstdint>
#include <string>

#include "text/line_sink.h"

namespace ormelo {

// printf-style formatting for trace lines ("%d", "%i", "%x" on 32-bit ints).
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string Format(const char* fmt, ...);

// The lists here are the search's state lists; only the first eight entries
// are written.
std::string StatesText(const std::string& prefix, const int32_t* list);  // TraceStates' line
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
inline bool PauseHere(int32_t /*trial*/) { return false; }

}  // namespace ormelo
