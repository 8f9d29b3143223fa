#include "io/json_writer.h"

#include <cstdio>

#include "text/text_forms.h"

namespace ormelo {

void WriteJsonString(std::ostream& out, std::string_view text) {
  out << '"';
  for (unsigned char ch : text) {
    switch (ch) {
      case '"': out << "\\\""; break;
      case '\\': out << "\\\\"; break;
      case '\n': out << "\\n"; break;
      case '\t': out << "\\t"; break;
      case '\r': out << "\\r"; break;
      default:
        if (ch < 0x20 || ch >= 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", ch);
          out << buf;
        } else {
          out << static_cast<char>(ch);
        }
    }
  }
  out << '"';
}

namespace {

void WriteStringArray(std::ostream& out, const std::vector<std::string>& items) {
  out << '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out << ", ";
    WriteJsonString(out, items[i]);
  }
  out << ']';
}

void WriteOptimum(std::ostream& out, const Optimum& optimum, int32_t nstates) {
  out << "{\"flip_flops\": ";
  WriteJsonString(out, FlipFlopName(optimum.kind));
  out << ", \"codes\": {";
  for (int32_t state = 1; state <= nstates; ++state) {
    if (state > 1) out << ", ";
    WriteJsonString(out, StateLetter(state));
    out << ": ";
    WriteJsonString(out, CodeText(optimum.codes[static_cast<size_t>(state - 1)]));
  }
  out << "}, \"equations\": ";
  WriteStringArray(out, optimum.equations);
  out << ", \"outputs\": ";
  WriteStringArray(out, optimum.outputs);
  out << ", \"literals\": " << optimum.literals << ", \"products\": " << optimum.products << '}';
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
    out << ", \"states\": {";
    for (size_t i = 0; i < report.stateNames->size(); ++i) {
      if (i) out << ", ";
      WriteJsonString(out, StateLetter(static_cast<int32_t>(i + 1)));
      out << ": ";
      WriteJsonString(out, (*report.stateNames)[i]);
    }
    out << '}';
  }
  out << ", \"dccount\": " << report.dccount
      << ", \"line_combos\": " << report.lineCombos << ", \"triples\": " << report.triples
      << ", \"tried\": " << report.tried << ", \"solutions\": [";
  const SearchState* ws = report.ws;
  const int32_t count = ws ? ws->SolutionCount : 0;
  for (int32_t i = 0; i < count; ++i) {
    const SolutionRecord& solution = ws->Solutions[i];
    const SolutionFigures& figures = report.figures[static_cast<size_t>(i)];
    out << (i ? nextItem : firstItem) << "{\"number\": " << i + 1 << ", \"lines\": [" << ws->SolutionLines[i][0] << ", "
        << ws->SolutionLines[i][1] << ", " << ws->SolutionLines[i][2] << "], \"x\": ["
        << solution.x1 << ", " << solution.x2 << ", " << solution.x3
        << "], \"cost\": " << solution.cost << ", \"codes\": {";
    for (int32_t state = 1; state <= ws->nstates; ++state) {
      if (state > 1) out << ", ";
      WriteJsonString(out, StateLetter(state));
      out << ": ";
      WriteJsonString(out, CodeText(StateCode(solution, state)));
    }
    out << "}, \"equations\": [";
    for (int e = 0; e < 3; ++e) {
      if (e) out << ", ";
      WriteJsonString(out, ws->SolutionEquations[i][e]);
    }
    out << "], \"literals\": " << figures.literals << ", \"mended\": [";
    for (size_t e = 0; e < 3; ++e) out << (e ? ", " : "") << (figures.mended[e] ? "true" : "false");
    out << "]}";
  }
  out << (count ? listEnd : "]");
  if (report.optimumAsked) {
    out << ", \"optimum\": ";
    if (report.optimum) {
      WriteOptimum(out, *report.optimum, report.nstates);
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
