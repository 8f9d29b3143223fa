/*
 * Names a machine's variables and turns a sum-of-products text over a list of names into a cover.
 * ParseSumOfProducts cuts the text at each " + " and hands the pieces to ParseProduct, which eats
 * one name after another and sets that variable's bits in a cube. One bad piece fails the whole
 * text.
 */
#include "logic/equation.h"

namespace ormelo {

namespace {

// Not "u" + std::to_string(i), which GCC 12 flags with a false -Wrestrict.
std::string Numbered(char letter, int32_t i) {
  std::string name(1, letter);
  name += std::to_string(i);
  return name;
}

}  // namespace

std::vector<std::string> VariableNames(int32_t inputs, int32_t bits) {
  std::vector<std::string> names;
  if (inputs == 1) {
    names.emplace_back("u");
  } else {
    for (int32_t i = 1; i <= inputs; ++i) names.push_back(Numbered('u', i));
  }
  for (int32_t i = 1; i <= bits; ++i) names.push_back(Numbered('x', i));
  return names;
}

namespace {

// One product; the longest name that fits is taken at each step.
std::optional<Cube> ParseProduct(std::string_view text, const std::vector<std::string>& names) {
  if (text.empty()) return std::nullopt;
  const auto variables = static_cast<int32_t>(names.size());
  Cube cube;
  size_t i = 0;
  while (i < text.size()) {
    int32_t found = -1;
    size_t length = 0;
    for (int32_t v = 0; v < variables; ++v) {
      const std::string& name = names[static_cast<size_t>(v)];
      // The strict test keeps an empty name from matching, so i moves on in every round; with x1
      // and x10 both listed, "x10" reads as x10.
      if (name.size() > length && text.substr(i, name.size()) == name) {
        found = v;
        length = name.size();
      }
    }
    if (found < 0) return std::nullopt;
    i += length;
    const bool primed = i < text.size() && text[i] == '\'';
    if (primed) ++i;
    const uint64_t bit = uint64_t{1} << (variables - 1 - found);
    // Refused in either polarity, so x1x1 fails just as x1x1' does.
    if (cube.care & bit) return std::nullopt;
    cube.care |= bit;
    if (!primed) cube.value |= bit;
  }
  return cube;
}

}  // namespace

std::optional<Cover> ParseSumOfProducts(std::string_view sum,
                                        const std::vector<std::string>& names) {
  Cover cover;
  cover.variables = static_cast<int32_t>(names.size());
  // Checked before any product is read, as ParseProduct shifts by up to variables - 1.
  if (cover.variables > kMaxCubeVariables) return std::nullopt;
  if (sum.empty() || sum == "0") return cover;
  if (sum == "1") {
    cover.cubes.push_back(Cube{});
    return cover;
  }
  constexpr std::string_view kPlus = " + ";
  while (true) {
    const size_t end = sum.find(kPlus);
    const std::optional<Cube> product = ParseProduct(sum.substr(0, end), names);
    if (!product) return std::nullopt;
    cover.cubes.push_back(*product);
    // The last piece must return here: npos plus the separator's length would wrap round.
    if (end == std::string_view::npos) return cover;
    sum.remove_prefix(end + kPlus.size());
  }
}

}  // namespace ormelo
