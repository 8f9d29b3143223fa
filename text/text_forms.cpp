/*
 * Turns variable and state numbers, bit masks and constraint codes into short texts, and estimates
 * an equation's cost from its text alone. Variables and states count from 1, and bit 0 of a state
 * mask is state A. A variable or state number out of range gives an empty text, while an
 * unlabelled constraint code is shown in brackets.
 */
#include "text/text_forms.h"

namespace ormelo {

std::string_view EquationPrefix(int32_t v) {
  static constexpr std::string_view kPrefix[3] = {"D1 = ", "D2 = ", "D3 = "};
  return v >= 1 && v <= 3 ? kPrefix[v - 1] : std::string_view();
}

std::string_view StateLetter(int32_t state) {
  static constexpr std::string_view kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
  if (state < 1 || state > 8) return {};
  return kLetters[state - 1];
}

std::string BitwordBinary(int32_t mask, int32_t width) {
  std::string out;
  // A zero mask gives an empty text, not a row of zeros.
  if (mask == 0) return out;
  for (int32_t i = 0; i < width; ++i) {
    // The lowest bit is written first, so mask 1 at width 4 reads "1000". Shifting by 32 or more
    // would be undefined, so wider positions read as 0.
    const bool set = i < 32 && ((static_cast<uint32_t>(mask) >> i) & 1u) != 0;
    out += set ? '1' : '0';
  }
  return out;
}

std::string BitwordLetters(int32_t mask) {
  std::string out;
  for (int32_t k = 1; k <= 8; ++k) {
    if ((static_cast<uint32_t>(mask) >> (k - 1)) & 1u) out += StateLetter(k);
  }
  return out;
}

std::string ConstraintLabel(int32_t code) {
  switch (static_cast<uint32_t>(code)) {
    case 0: return "";
    case 1: return "(a)";
    case 2: return "(b)";
    case 3: return "(c)";
    case 4: return "(4?)";
    case 5: return "(5?)";
    case 6: return "(d)";
    case 7: return "(e)";
    case 8: return "(f)";
    // The switch is on the unsigned value but the number printed is the signed one: -1 gives
    // "[-1]".
    default: {
      std::string label = "[";
      label += std::to_string(code);
      label += ']';
      return label;
    }
  }
}

namespace {

// Literals counted in a part; the part's last character is not looked at,
// and a lone literal does not count.
int32_t PartCost(std::string_view part) {
  if (part.size() < 2) return 0;
  int32_t count = 0;
  for (size_t i = 0; i + 1 < part.size(); ++i) {
    if (part[i] == 'u' || part[i] == 'x') ++count;
  }
  return count == 1 ? 0 : count;
}

}  // namespace

int32_t EquationCost(std::string_view text) {
  // Only the first " +" splits the text; later terms stay in the right part. "D1 = ux1 +x2x3" has
  // two literals on each side, and 2 more for joining them: 6. Without a plus the left part is
  // empty and costs nothing.
  const size_t found = text.find(" +");
  const size_t p = found == std::string_view::npos ? 0 : found + 1;  // 1-based
  const std::string_view left = text.substr(0, p);
  const std::string_view right = p == 0 ? text : text.substr(p - 1);
  const int32_t l = PartCost(left);
  const int32_t r = PartCost(right);
  return l + r + ((l > 0 && r > 0) ? 2 : 0);
}

}  // namespace ormelo
