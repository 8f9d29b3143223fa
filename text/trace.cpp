#include "text/trace.h"

#include <cstdarg>
#include <cstdio>

#include "text/text_forms.h"

namespace ormelo {

std::string Format(const char* fmt, ...) {
  char buffer[256];
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  std::string out;
  if (n < 0) {
    va_end(copy);
    return out;
  }
  if (static_cast<size_t>(n) < sizeof buffer) {
    out.assign(buffer, static_cast<size_t>(n));
  } else {
    out.resize(static_cast<size_t>(n));
    std::vsnprintf(out.data(), out.size() + 1, fmt, copy);
  }
  va_end(copy);
  return out;
}

std::string StatesText(const std::string& prefix, const int32_t* list) {
  std::string line = prefix;
  for (int i = 0; i < 8; ++i) {
    line += StateLetter(list[i]);
    line += ' ';
  }
  return line;
}

void TraceStates(LineSink& sink, const std::string& prefix, const int32_t* list) {
  sink.TraceLine(StatesText(prefix, list));
}

namespace {

// Slots 1..8, each bit followed by a blank.
void AppendCodeBits(std::string& out, const uint8_t* bits) {
  for (int s = 1; s <= 8; ++s) {
    out += std::to_string(bits[s]);
    out += ' ';
  }
}

}  // namespace

void TraceCodeBits(LineSink& sink, const std::string& prefix, const uint8_t* bits) {
  std::string line = prefix;
  AppendCodeBits(line, bits);
  sink.TraceLine(line);
}

void TraceHex(LineSink& sink, const std::string& prefix, int32_t value) {
  sink.TraceLine(prefix + Format("   %x", static_cast<unsigned>(value)));
}

void TraceXassignment(LineSink& sink, const std::string& prefix, const uint8_t* bits,
                      int32_t line, const int32_t* list0, const int32_t* list1,
                      int32_t pattern) {
  std::string out = prefix;
  AppendCodeBits(out, bits);
  out += "     entry:  ";
  out += Format("%i", line);
  out += "   ";
  for (int i = 0; i < 8; ++i) out += StateLetter(list0[i]);
  out += "  |  ";
  for (int i = 0; i < 8; ++i) out += StateLetter(list1[i]);
  out += "  pat: ";
  out += Format("%i", pattern);
  sink.TraceLine(out);
}

}  // namespace ormelo
