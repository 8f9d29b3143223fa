#include "io/json_writer.h"

#include <cstdint>
#include <cstdio>
#include <span>

#include "io/equation_text.h"
#include "text/text_forms.h"

namespace ormelo {

namespace {

// The length of the well-formed UTF-8 sequence at text[i] and its code
// point, or 0 when the bytes there are not one.
size_t Utf8Sequence(std::string_view text, size_t i, uint32_t& point) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = byte(k);
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
    point = point << 6 | (next & 0x3Fu);
  }
  return length;
}

void WriteEscape(std::ostream& out, uint32_t unit) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(unit));
  out << buf;
}

}  // namespace

void WriteJsonString(std::ostream& out, std::string_view text) {
  out << '"';
  for (size_t i = 0; i < text.size(); ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    switch (ch) {
      case '"': out << "\\\""; break;
      case '\\': out << "\\\\"; break;
      case '\n': out << "\\n"; break;
      case '\t': out << "\\t"; break;
      case '\r': out << "\\r"; break;
      default: {
        uint32_t point = 0;
        const size_t length = ch >= 0x80 ? Utf8Sequence(text, i, point) : 0;
        if (length != 0) {
          i += length - 1;
          if (point >= 0x10000) {
            point -= 0x10000;
            WriteEscape(out, 0xD800 + (point >> 10));
            WriteEscape(out, 0xDC00 + (point & 0x3FFu));
          } else {
            WriteEscape(out, point);
          }
        } else if (ch < 0x20 || ch >= 0x7F) {
          WriteEscape(out, ch);
        } else {
          out << static_cast<char>(ch);
        }
      }
    }
  }
  out << '"';
}

namespace {

void WriteStringArray(std::ostream& out, std::span<const std::string> items) {
  out << '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out << ", ";
    WriteJsonString(out, items[i]);
  }
  out << ']';
}

// {"A": .., "B": ..} over states 1..count.
template <typename ValueOf>
void WriteByState(std::ostream& out, int32_t count, ValueOf valueOf) {
  out << '{';
  for (int32_t state = 1; state <= count; ++state) {
    if (state > 1) out << ", ";
    WriteJsonString(out, StateLetter(state));
    out << ": ";
    WriteJsonString(out, valueOf(state));
  }
  out << '}';
}

void WriteOptimum(std::ostream& out, const Machine& machine, const EncodingResult& optimum) {
  out << "{\"flip_flops\": ";
  WriteJsonString(out, FlipFlopName(optimum.kind));
  out << ", \"codes\": ";
  WriteByState(out, machine.StateCount(), [&](int32_t state) {
    return CodeBits(optimum.encoding.codes[static_cast<size_t>(state - 1)], optimum.encoding.bits);
  });
  out << ", \"equations\": ";
  WriteStringArray(out, NextStateTexts(machine, optimum));
  out << ", \"outputs\": ";
  WriteStringArray(out, OutputTexts(machine, optimum));
  out << ", \"literals\": " << optimum.cost.literals << ", \"products\": " << optimum.cost.products
      << '}';
}

}  // namespace

void WriteJson(std::ostream& out, const Report& report, JsonLayout layout) {
  const bool spread = layout == JsonLayout::Spread;
  const char* const firstItem = spread ? "\n  " : "";
  const char* const nextItem = spread ? ",\n  " : ", ";
  const char* const listEnd = spread ? "\n]" : "]";
  out << '{';
  if (report.line) out << "\"line\": " << *report.line << ", ";
  out << "\"status\": ";
  WriteJsonString(out, StatusName(report));
  if (report.error) {
    out << ", \"error\": ";
    WriteJsonString(out, *report.error);
  }
  out << ", \"message\": ";
  WriteJsonString(out, report.message);
  out << ", \"nstates\": " << report.nstates;
  if (report.stateNames) {
    const std::vector<std::string>& names = *report.stateNames;
    out << ", \"states\": ";
    WriteByState(out, static_cast<int32_t>(names.size()), [&](int32_t state) -> const std::string& {
      return names[static_cast<size_t>(state - 1)];
    });
  }
  out << ", \"dccount\": " << report.dccount << ", \"line_combos\": " << report.lineCombos
      << ", \"triples\": " << report.triples << ", \"tried\": " << report.tried
      << ", \"solutions\": [";
  const SearchState* ws = report.ws;
  const int32_t count = ws ? ws->SolutionCount : 0;
  for (int32_t i = 0; i < count; ++i) {
    const SolutionRecord& solution = ws->Solutions[i];
    const SolutionFigures& figures = report.figures[static_cast<size_t>(i)];
    out << (i ? nextItem : firstItem) << "{\"number\": " << i + 1 << ", \"lines\": ["
        << ws->SolutionLines[i][0] << ", " << ws->SolutionLines[i][1] << ", "
        << ws->SolutionLines[i][2] << "], \"x\": [" << solution.x1 << ", " << solution.x2 << ", "
        << solution.x3 << "], \"cost\": " << solution.cost << ", \"codes\": ";
    WriteByState(out, ws->nstates,
                 [&](int32_t state) { return CodeText(StateCode(solution, state)); });
    out << ", \"equations\": ";
    WriteStringArray(out, ws->SolutionEquations[i]);
    out << ", \"literals\": " << figures.literals << ", \"mended\": [";
    for (size_t e = 0; e < 3; ++e) out << (e ? ", " : "") << (figures.mended[e] ? "true" : "false");
    out << "]}";
  }
  out << (count ? listEnd : "]");
  if (report.optimumAsked) {
    out << ", \"optimum\": ";
    if (report.optimum) {
      WriteOptimum(out, *report.machine, *report.optimum);
    } else {
      out << "null";
    }
  }
  if (report.trace) {
    const std::vector<std::string>& trace = *report.trace;
    out << ", \"trace\": [";
    for (size_t i = 0; i < trace.size(); ++i) {
      out << (i ? nextItem : firstItem);
      WriteJsonString(out, trace[i]);
    }
    out << (trace.empty() ? "]" : listEnd);
  }
  out << "}\n";
}

}  // namespace ormelo
