/*
 * Builds trace lines in strings and hands each finished one to a LineSink. The append helpers add
 * to the caller's string, so a line can grow piece by piece, and the Trace functions send exactly
 * one line per call. None of them asks the sink's Keeps(), so a caller that wants to save the work
 * for a dropping sink has to ask first.
 */
#include "text/trace.h"

#include <cstdarg>

#include "text/text_forms.h"

namespace ormelo {

void AppendInt(std::string& out, int32_t value) {
  // Trace numbers are mostly slot, pattern and entry numbers.
  if (value >= 0 && value < 100) {
    if (value >= 10) out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
    return;
  }
  char digits[12];
  char* end = digits + sizeof digits;
  char* p = end;
  auto magnitude = static_cast<uint32_t>(value);
  // Negating as unsigned also works for the smallest int, whose magnitude 2147483648 does not fit
  // an int32_t.
  if (value < 0) magnitude = 0u - magnitude;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  out.append(p, static_cast<size_t>(end - p));
}

void AppendHex(std::string& out, uint32_t value) {
  char digits[8];
  char* end = digits + sizeof digits;
  char* p = end;
  // The loop runs at least once, so zero gives "0"; eight digits hold any 32-bit value.
  do {
    *--p = "0123456789abcdef"[value & 15u];
    value >>= 4;
  } while (value != 0);
  out.append(p, static_cast<size_t>(end - p));
}

std::string Format(const char* fmt, ...) {
  std::string out;
  va_list args;
  va_start(args, fmt);
  for (const char* p = fmt; *p != '\0'; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    switch (*++p) {
      case 'd':
      case 'i': AppendInt(out, va_arg(args, int)); break;
      case 'x': AppendHex(out, va_arg(args, unsigned)); break;
      case 's': out += va_arg(args, const char*); break;
      case '%': out += '%'; break;
      // A lone % at the end: stepping back lets the loop's ++p land on the terminator instead of
      // passing it.
      case '\0': --p; break;
      default:
        // An unknown specifier is copied as it stands and takes no argument.
        out += '%';
        out += *p;
        break;
    }
  }
  va_end(args);
  return out;
}

void StatesTextInto(std::string& out, std::string_view prefix, const int32_t* list) {
  // Eight entries of at most a letter and a blank fill the 16 characters exactly. An entry outside
  // 1..8 leaves just its blank.
  char text[16];
  size_t n = 0;
  for (int i = 0; i < 8; ++i) {
    if (list[i] >= 1 && list[i] <= 8) text[n++] = static_cast<char>('A' + list[i] - 1);
    text[n++] = ' ';
  }
  // Replaces what out held, unlike the append helpers, so one string can be reused for line after
  // line.
  out = prefix;
  out.append(text, n);
}

std::string StatesText(const std::string& prefix, const int32_t* list) {
  std::string line;
  StatesTextInto(line, prefix, list);
  return line;
}

void TraceStates(LineSink& sink, const std::string& prefix, const int32_t* list) {
  sink.TraceLine(StatesText(prefix, list));
}

namespace {

// Slots 1..8, each bit followed by a blank.
void AppendCodeBits(std::string& out, const uint8_t* bits) {
  // Slot 0 is not read, so the array needs at least nine elements.
  for (int s = 1; s <= 8; ++s) {
    AppendInt(out, bits[s]);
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

void TraceXassignment(LineSink& sink, const std::string& prefix, const uint8_t* bits, int32_t line,
                      const int32_t* list0, const int32_t* list1, int32_t pattern) {
  std::string out = prefix;
  AppendCodeBits(out, bits);
  out += "     entry:  ";
  AppendInt(out, line);
  out += "   ";
  // Entries outside 1..8 add nothing here, so the letters close up: 1, 0, 3 reads "AC".
  for (int i = 0; i < 8; ++i) out += StateLetter(list0[i]);
  out += "  |  ";
  for (int i = 0; i < 8; ++i) out += StateLetter(list1[i]);
  out += "  pat: ";
  AppendInt(out, pattern);
  sink.TraceLine(out);
}

}  // namespace ormelo
