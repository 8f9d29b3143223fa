/*
 * Turns codes typed in a list or read from a file into one number per state. ParseCodeList and
 * ReadCodeFile split text into pairs of a name and bits without judging either; ResolveCodes then
 * checks them against the machine's states and code width. Pairs from either source therefore have
 * to pass through ResolveCodes before they serve as codes. A bad list or a code that does not fit
 * throws GivenCodesError, a bad file InputError.
 */
#include "io/given_codes.h"

#include <algorithm>
#include <sstream>

#include "io/input_file.h"
#include "io/printable.h"
#include "text/text_forms.h"

namespace ormelo {
namespace {

std::string Quoted(std::string_view text) { return Cat({"'", Printable(text), "'"}); }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<GivenCode> ParseCodeList(std::string_view list) {
  std::vector<GivenCode> out;
  while (true) {
    const size_t comma = list.find(',');
    // Without a comma, substr(0, npos) takes the rest of the list. An empty list or a trailing
    // comma gives an empty item, which the next test refuses.
    const std::string_view item = Trim(list.substr(0, comma));
    // The first '=' splits the item, so "A=0=1" passes here with bits "0=1" and fails in
    // ResolveCodes.
    const size_t equals = item.find('=');
    if (equals == std::string_view::npos || equals == 0 || equals + 1 == item.size()) {
      throw GivenCodesError(Cat({Quoted(item), " is not STATE=BITS"}));
    }
    out.push_back(
        {std::string(Trim(item.substr(0, equals))), std::string(Trim(item.substr(equals + 1)))});
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return out;
}

std::vector<GivenCode> ReadCodeFile(const std::string& path) {
  InputFile file(path);
  const std::string content = ReadAll(file, size_t{1} << 20, "a code file can be (1 MiB)");
  struct Line {
    int32_t number;
    std::vector<std::string> tokens;
  };
  std::vector<Line> lines;
  // One ".code" line anywhere changes what bare lines mean, so the whole file is collected before
  // a line is interpreted.
  bool dotCodes = false;
  std::istringstream in(content);
  std::string text;
  for (int32_t number = 1; std::getline(in, text); ++number) {
    text = text.substr(0, text.find('#'));
    std::istringstream words(text);
    Line line{number, {}};
    // Extraction splits on whitespace, a '\r' included, and never yields an empty word, so t[0][0]
    // below exists.
    for (std::string w; words >> w;) line.tokens.push_back(w);
    if (line.tokens.empty()) continue;
    dotCodes = dotCodes || line.tokens[0] == ".code";
    lines.push_back(std::move(line));
  }
  const std::string name = Printable(file.name());
  std::vector<GivenCode> out;
  for (const Line& line : lines) {
    const std::vector<std::string>& t = line.tokens;
    const std::string where = Cat({name, ":", std::to_string(line.number), ": "});
    if (t[0] == ".code") {
      if (t.size() != 3) throw InputError(where + "expected '.code STATE BITS'");
      out.push_back({t[1], t[2]});
    } else if (!dotCodes && t[0][0] != '.') {
      if (t.size() != 2) throw InputError(where + "expected 'STATE BITS'");
      out.push_back({t[0], t[1]});
    }
  }
  if (out.empty()) throw InputError(name + ": no 'STATE BITS' or '.code STATE BITS' line");
  return out;
}

std::vector<uint32_t> ResolveCodes(const std::vector<GivenCode>& given,
                                   const std::vector<std::string>& stateNames, int32_t nstates,
                                   int32_t bits) {
  auto nameOf = [&](int32_t state) {
    return state < static_cast<int32_t>(stateNames.size()) ? stateNames[static_cast<size_t>(state)]
                                                           : std::string(StateLetter(state + 1));
  };
  // Names win over letters: with stateNames {"B", "A"}, "A" finds state 1, not 0. The result is
  // 0-based, while StateLetter counts from 1.
  auto find = [&](const std::string& name) {
    for (int32_t s = 0; s < static_cast<int32_t>(stateNames.size()); ++s) {
      if (stateNames[static_cast<size_t>(s)] == name) return s;
    }
    for (int32_t s = 0; s < nstates; ++s) {
      if (StateLetter(s + 1) == name) return s;
    }
    return int32_t{-1};
  };
  // -1 marks a state without a code; it equals no parsed code, so the duplicate search needs no
  // special case.
  std::vector<int64_t> codes(static_cast<size_t>(nstates), -1);
  for (const GivenCode& g : given) {
    const int32_t s = find(g.state);
    if (s < 0) throw GivenCodesError(Cat({Quoted(g.state), " is not a state of the machine"}));
    const std::string name = Quoted(nameOf(s));
    if (codes[static_cast<size_t>(s)] >= 0)
      throw GivenCodesError(Cat({"state ", name, " has two codes"}));
    const bool binary =
        std::all_of(g.bits.begin(), g.bits.end(), [](char c) { return c == '0' || c == '1'; });
    // Must come before std::stoul, which would accept a sign, leading blanks, or the "01" of
    // "01x".
    if (!binary || g.bits.size() != static_cast<size_t>(bits)) {
      throw GivenCodesError(Cat({"the code ", Quoted(g.bits), " of state ", name, " is not ",
                                 std::to_string(bits), " bits 0 or 1"}));
    }
    // The leftmost bit weighs most: "011" becomes 3.
    const auto code = static_cast<int64_t>(std::stoul(g.bits, nullptr, 2));
    for (int32_t t = 0; t < nstates; ++t) {
      if (codes[static_cast<size_t>(t)] == code) {
        throw GivenCodesError(
            Cat({"states ", Quoted(nameOf(t)), " and ", name, " have the same code ", g.bits}));
      }
    }
    codes[static_cast<size_t>(s)] = code;
  }
  std::vector<uint32_t> out;
  // Walking the states, not the given pairs, finds the ones nobody gave a code.
  for (int32_t s = 0; s < nstates; ++s) {
    if (codes[static_cast<size_t>(s)] < 0)
      throw GivenCodesError(Cat({"state ", Quoted(nameOf(s)), " has no code"}));
    out.push_back(static_cast<uint32_t>(codes[static_cast<size_t>(s)]));
  }
  return out;
}

}  // namespace ormelo
