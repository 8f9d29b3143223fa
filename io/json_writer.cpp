/*
 * Streams a report as one JSON object without building a tree first, so the order of the writes is
 * the order of the keys. WriteJson lays out the top level and lets the parts set in the report
 * decide which keys appear; WriteOptimum and the helpers under it each write one complete value.
 * Separators are written ahead of an item, by whoever writes the list or object around it. Names,
 * messages and equations go through WriteJsonString, which keeps the output ASCII whatever bytes
 * they hold.
 */
#include "io/json_writer.h"

#include <cstdint>
#include <cstdio>
#include <span>

#include "io/equation_text.h"
#include "logic/cube.h"
#include "logic/equation.h"
#include "text/text_forms.h"

namespace ormelo {

namespace {

// The length of the well-formed UTF-8 sequence at text[i] and its code
// point, or 0 when the bytes there are not one.
size_t Utf8Sequence(std::string_view text, size_t i, uint32_t& point) {
  // The cast matters where char is signed: bytes from 0x80 up would otherwise compare as negative
  // numbers.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  // These bounds narrow the second byte alone; later bytes may span 0x80 to 0xBF. After lead 0xE0,
  // for example, a second byte below 0xA0 would spell a character that fits in two bytes.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 are left out because they could start nothing but overlong forms; leads above
  // 0xF4 would pass U+10FFFF.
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
  // Has to precede the loop, which reads up to length - 1 bytes past the lead. A sequence cut off
  // by the end of the text counts as malformed.
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = byte(k);
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
    // Each following byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC. On a
    // failure point may hold a partial value, so callers must look at the returned length first.
    point = point << 6 | (next & 0x3Fu);
  }
  return length;
}

// Takes one UTF-16 unit, at most 0xFFFF, since JSON wants exactly four hex digits; larger code
// points must be split by the caller. Formatting in a buffer leaves the stream's own number format
// untouched.
void WriteEscape(std::ostream& out, uint32_t unit) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(unit));
  out << buf;
}

}  // namespace

void WriteJsonString(std::ostream& out, std::string_view text) {
  out << '"';
  for (size_t i = 0; i < text.size(); ++i) {
    // Runs that need no escape go out whole: a stream write per character
    // was most of a batch line's JSON.
    size_t plain = i;
    while (plain < text.size()) {
      const auto c = static_cast<unsigned char>(text[plain]);
      // Bytes from 0x7F up end the run too: DEL is escaped, and anything above may begin a UTF-8
      // sequence.
      if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') break;
      ++plain;
    }
    if (plain != i) {
      out.write(text.data() + i, static_cast<std::streamsize>(plain - i));
      // The loop's own ++i then lands on the byte that ended the run, or on the end of the text.
      i = plain - 1;
      continue;
    }
    const auto ch = static_cast<unsigned char>(text[i]);
    switch (ch) {
      case '"': out << "\\\""; break;
      case '\\': out << "\\\\"; break;
      case '\n': out << "\\n"; break;
      case '\t': out << "\\t"; break;
      case '\r': out << "\\r"; break;
      default: {
        uint32_t point = 0;
        // A length of 0 means an ASCII control character or a byte that starts no valid sequence;
        // both are handled one byte at a time below.
        const size_t length = ch >= 0x80 ? Utf8Sequence(text, i, point) : 0;
        if (length != 0) {
          // One less than the length, because the loop adds the last step.
          i += length - 1;
          if (point >= 0x10000) {
            // Beyond 16 bits JSON needs a surrogate pair. U+1F600 leaves 0xF600, whose upper bits
            // 0x3D give d83d and whose lower ten bits 0x200 give de00.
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

// {"A": .., "B": ..} over states 1..count: by their own names when they
// have them, else by letter.
template <typename ValueOf>
void WriteByState(std::ostream& out, int32_t count, const std::vector<std::string>* names,
                  ValueOf valueOf) {
  // valueOf receives the 1-based state, so callers subtract 1 to index their vectors. When names
  // is given it must hold at least count entries.
  out << '{';
  for (int32_t state = 1; state <= count; ++state) {
    if (state > 1) out << ", ";
    if (names) {
      WriteJsonString(out, (*names)[static_cast<size_t>(state - 1)]);
    } else {
      WriteJsonString(out, StateLetter(state));
    }
    out << ": ";
    WriteJsonString(out, valueOf(state));
  }
  out << '}';
}

// The covers as PLA cubes over the variables, so that a script can
// evaluate them without reading the equations.
void WriteCubes(std::ostream& out, const Machine& machine, const EncodingResult& optimum) {
  // Cubes range over the machine's inputs followed by the code bits; the names written first tell
  // a script what each position stands for.
  const int32_t variables = machine.inputCount + optimum.encoding.bits;
  out << "{\"variables\": ";
  WriteStringArray(out, VariableNames(machine.inputCount, optimum.encoding.bits));
  // The comma can be unconditional because "variables" always stands before the first cover.
  const auto cover = [&](const std::string& name, const Cover& c) {
    out << ", ";
    WriteJsonString(out, name);
    out << ": [";
    for (size_t i = 0; i < c.cubes.size(); ++i) {
      if (i) out << ", ";
      WriteJsonString(out, CubeString(c.cubes[i], variables));
    }
    out << ']';
  };
  for (size_t i = 0; i < optimum.nextState.size(); ++i)
    cover(NextStateName(optimum.kind, i), optimum.nextState[i]);
  for (size_t k = 0; k < optimum.outputs.size(); ++k) cover(OutputName(k), optimum.outputs[k]);
  out << '}';
}

void WritePla(std::ostream& out, const Machine& machine, const EncodingResult& optimum) {
  const PlaCover& pla = optimum.pla;
  // Next-state functions come first, then outputs. This order gives meaning to the row strings
  // below: character j belongs to functions[j].
  std::vector<std::string> functions;
  for (size_t i = 0; i < optimum.nextState.size(); ++i)
    functions.push_back(NextStateName(optimum.kind, i));
  for (size_t k = 0; k < optimum.outputs.size(); ++k) functions.push_back(OutputName(k));
  // A count that differs would pair bits with the wrong names, so a mismatch throws before this
  // value is begun.
  if (pla.functions != static_cast<int32_t>(functions.size()) ||
      pla.variables != machine.inputCount + optimum.encoding.bits) {
    throw std::logic_error("the shared cover does not fit the machine");
  }
  out << "{\"functions\": ";
  WriteStringArray(out, functions);
  out << ", \"rows\": [";
  for (size_t r = 0; r < pla.rows.size(); ++r) {
    std::string feeds;
    // With three functions, a row feeding the first and third gives "101".
    for (int32_t j = 0; j < pla.functions; ++j) feeds += pla.rows[r].outputs.Has(j) ? '1' : '0';
    out << (r ? ", [" : "[");
    WriteJsonString(out, CubeString(pla.rows[r].input, pla.variables));
    out << ", ";
    WriteJsonString(out, feeds);
    out << ']';
  }
  out << "]}";
}

// The optimum, or the designer's codes costed the same way (searched:
// false), which lack what a search says of itself.
void WriteOptimum(std::ostream& out, const Report& report, const EncodingResult& optimum,
                  bool searched = true) {
  // Dereferenced unchecked: a report that carries an optimum or given codes must also carry its
  // machine.
  const Machine& machine = *report.machine;
  out << "{\"flip_flops\": ";
  WriteJsonString(out, FlipFlopName(optimum.kind));
  out << ", \"codes\": ";
  WriteByState(out, machine.StateCount(), report.stateNames, [&](int32_t state) {
    return CodeBits(optimum.encoding.codes[static_cast<size_t>(state - 1)], optimum.encoding.bits);
  });
  out << ", \"equations\": ";
  WriteStringArray(out, NextStateTexts(machine, optimum));
  out << ", \"outputs\": ";
  WriteStringArray(out, OutputTexts(machine, optimum));
  out << ", \"literals\": " << optimum.cost.literals << ", \"products\": " << optimum.cost.products
      << ", \"pla_terms\": " << optimum.plaTerms;
  if (searched) {
    out << ", \"figure\": ";
    WriteJsonString(out, CostFigureName(report.figure));
    out << ", \"proven\": " << (optimum.proven ? "true" : "false") << ", \"lower_bound\": ";
    // An unproven bound of 0 says nothing and becomes null, while a proven result states its bound
    // even when that is 0.
    if (optimum.proven || LowerBound(optimum) > 0) {
      out << LowerBound(optimum);
    } else {
      out << "null";
    }
    out << ", \"stopped_by\": ";
    // Each case has to write a value, since the key is already out.
    switch (optimum.stoppedBy) {
      case StoppedBy::Nothing: out << "null"; break;
      case StoppedBy::Effort: out << "\"effort\""; break;
      case StoppedBy::TimeLimit: out << "\"time-limit\""; break;
      case StoppedBy::Interrupt: out << "\"interrupt\""; break;
    }
  }
  out << ", \"exact_minimisation\": " << (optimum.exactMinimisation ? "true" : "false")
      << ", \"cubes\": ";
  WriteCubes(out, machine, optimum);
  out << ", \"pla\": ";
  WritePla(out, machine, optimum);
  out << '}';
}

}  // namespace

// The optional "file" and "line" carry their comma behind them, so "status" can follow directly;
// from there on each key brings its comma in front. A new key belongs after "status" to fit that
// pattern.
void WriteJson(std::ostream& out, const Report& report, JsonLayout layout) {
  const bool spread = layout == JsonLayout::Spread;
  const char* const firstItem = spread ? "\n  " : "";
  const char* const nextItem = spread ? ",\n  " : ", ";
  // For lists that have items. An empty one closes with a bare "]", so Spread leaves no lone line
  // break inside it.
  const char* const listEnd = spread ? "\n]" : "]";
  out << '{';
  if (report.file) {
    out << "\"file\": ";
    WriteJsonString(out, *report.file);
    out << ", ";
  }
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
  // The letters' map stays where letters still mean something.
  const bool lettered = report.catalogueRun ||
                        (report.machine && report.machine->inputCount == 1 && report.nstates <= 8);
  if (report.stateNames && lettered) {
    const std::vector<std::string>& names = *report.stateNames;
    out << ", \"states\": ";
    // Passing no names makes the letters the keys and the names the values, as in {"A": "idle"}.
    WriteByState(
        out, static_cast<int32_t>(names.size()), nullptr,
        [&](int32_t state) -> const std::string& { return names[static_cast<size_t>(state - 1)]; });
  }
  // When the catalogue did run, this key is absent and its results follow as "dccount" to
  // "solutions".
  if (!report.catalogueRun) out << ", \"catalogue\": null";
  if (const auto& m = report.stateMinimisation) {
    out << ", \"state_minimisation\": {\"states_before\": " << m->statesBefore
        << ", \"states_after\": " << m->statesAfter
        << ", \"proven\": " << (m->proven ? "true" : "false")
        << ", \"lower_bound\": " << m->lowerBound << ", \"cut\": " << (m->cut ? "true" : "false")
        << ", \"state_classes\": {";
    for (size_t s = 0; s < m->givenNames.size(); ++s) {
      if (s) out << ", ";
      WriteJsonString(out, m->givenNames[s]);
      out << ": ";
      // stateClasses maps a given state to a 0-based index into classNames; kNoState, a state in
      // no class, must be caught before that indexing.
      const int32_t c = m->stateClasses[s];
      if (c == kNoState) {
        out << "null";
      } else {
        WriteJsonString(out, m->classNames[static_cast<size_t>(c)]);
      }
    }
    out << "}, \"kept\": " << (m->keptMinimised ? "\"minimised\"" : "\"given\"") << ", \"why\": ";
    WriteJsonString(out, m->why);
    out << '}';
  }
  if (report.catalogueRun) {
    out << ", \"dccount\": " << report.dccount << ", \"line_combos\": " << report.lineCombos
        << ", \"triples\": " << report.triples << ", \"tried\": " << report.tried
        << ", \"solutions\": [";
    // Read without a null check, so catalogueRun may be set only together with ws.
    const SearchState* ws = report.ws;
    const std::vector<int32_t> order = SolutionOrder(report);
    for (size_t at = 0; at < order.size(); ++at) {
      // i is the place in the catalogue and at the place in this output. Figures and "number"
      // follow i, so a solution keeps its number when sorted or shown alone; separators follow at.
      const int32_t i = order[at];
      const SolutionRecord& solution = ws->Solutions[i];
      const SolutionFigures& figures = report.figures[static_cast<size_t>(i)];
      out << (at ? nextItem : firstItem) << "{\"number\": " << i + 1 << ", \"lines\": ["
          << ws->SolutionLines[i][0] << ", " << ws->SolutionLines[i][1] << ", "
          << ws->SolutionLines[i][2] << "], \"x\": [" << solution.x1 << ", " << solution.x2 << ", "
          << solution.x3 << "], \"cost\": " << solution.cost << ", \"codes\": ";
      WriteByState(out, ws->nstates, report.stateNames,
                   [&](int32_t state) { return CodeText(StateCode(solution, state)); });
      out << ", \"equations\": ";
      WriteStringArray(out, ws->SolutionEquations[i]);
      std::vector<std::string> outputs;
      for (size_t k = 0; k < figures.outputs.size(); ++k) {
        // Catalogue solutions have one input and three code bits, whatever the optimum uses.
        outputs.push_back(OutputName(k) + " = " +
                          CoverText(figures.outputs[k], VariableNames(1, 3)));
      }
      out << ", \"outputs\": ";
      WriteStringArray(out, outputs);
      out << ", \"literals\": " << figures.literals << ", \"products\": " << figures.products
          << ", \"mended\": [";
      for (size_t e = 0; e < 3; ++e)
        out << (e ? ", " : "") << (figures.mended[e] ? "true" : "false");
      out << "]}";
    }
    out << (order.empty() ? "]" : listEnd);
  }
  // A missing key means nobody asked, null that it was asked for and there is no result. "optimum"
  // below works the same way.
  if (report.givenAsked) {
    out << ", \"given\": ";
    if (report.given) {
      WriteOptimum(out, report, *report.given, false);
    } else {
      out << "null";
    }
  }
  if (report.optimumAsked) {
    out << ", \"optimum\": ";
    if (report.optimum) {
      WriteOptimum(out, report, *report.optimum);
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
