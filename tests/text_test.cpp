/*
 * Checks the text helpers and the trace formatter against exact strings, blanks included. The
 * trace test writes through several calls into one sink and compares all its lines at the end, so
 * the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "text/text_forms.h"
#include "text/trace.h"

namespace ormelo {
namespace {

TEST(TextForms, StateLetters) {
  EXPECT_EQ(StateLetter(1), "A");
  EXPECT_EQ(StateLetter(8), "H");
  for (int32_t bad : {0, 9, -1}) EXPECT_EQ(StateLetter(bad), "") << bad;
}

TEST(TextForms, BitwordTexts) {
  struct Case {
    int32_t mask;
    int32_t width;
    const char* binary;
  } cases[] = {{0, 8, ""}, {1, 8, "10000000"},   {0x80, 8, "00000001"}, {0x100, 8, "00000000"},
               {5, 0, ""}, {0x2B, 8, "11010100"}};
  // The lowest bit comes first: 0x2B has bits 0, 1, 3 and 5 set and gives 11010100. Bits beyond
  // the width are dropped, so 0x100 gives eight zeros, while a mask of 0 gives no text.
  for (const auto& c : cases) EXPECT_EQ(BitwordBinary(c.mask, c.width), c.binary) << c.mask;

  EXPECT_EQ(BitwordLetters(0), "");
  EXPECT_EQ(BitwordLetters(0x05), "AC");
  EXPECT_EQ(BitwordLetters(0x0B), "ABD");
  EXPECT_EQ(BitwordLetters(0xFF), "ABCDEFGH");
  EXPECT_EQ(BitwordLetters(0x100), "");
}

TEST(TextForms, ConstraintLabels) {
  const char* expected[] = {"", "(a)", "(b)", "(c)", "(4?)", "(5?)", "(d)", "(e)", "(f)"};
  for (int32_t code = 0; code <= 8; ++code) EXPECT_EQ(ConstraintLabel(code), expected[code]);
  EXPECT_EQ(ConstraintLabel(9), "[9]");
  EXPECT_EQ(ConstraintLabel(149), "[149]");
  EXPECT_EQ(ConstraintLabel(-3), "[-3]");
}

TEST(TextForms, EquationCostCountsLiteralsAroundTheFirstPlus) {
  struct Case {
    const char* text;
    int32_t cost;
  } cases[] = {
      {"D1 = u'x1 + ux2'x3", 7},   {"D1 = ux1x3'", 3}, {"D1 = x1", 0}, {"D1 = u + x1", 0},
      {"D1 = x1x2 + u'x3 + u", 6}, {"D1 = ", 0},       {"", 0},        {"x", 0},
  };
  // The expected 7 fits two and three literals plus 2, and the expected 6 fits 2 + 2 + 2 with the
  // third term left out.
  for (const auto& c : cases) EXPECT_EQ(EquationCost(c.text), c.cost) << c.text;
}

TEST(Trace, FormattedLines) {
  LineCollector sink;
  const int32_t list[10] = {1, 3, 0, 0, 0, 0, 0, 0, 0, 0};
  const int32_t zeros[10] = {};
  TraceStates(sink, "States0:  ", list);
  TraceStates(sink, "S: ", zeros);
  TraceHex(sink, "BitwordXassign3 for sol 3:  ", 0xB4);
  TraceHex(sink, "h", -1);
  // Entry 0 is not printed: the eight digits expected below are entries 1 to 8, one per state.
  const uint8_t bits[10] = {0, 1, 0, 1, 1, 0, 0, 0, 1, 0};
  const int32_t l0[10] = {3, 4, 5, 0, 0, 0, 0, 0, 0, 0};
  const int32_t l1[10] = {4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  TraceCodeBits(sink, "Xassign1: ", bits);
  TraceXassignment(sink, "x1 assignment: ", bits, 8, l0, l1, 16);
  const std::vector<std::string> expected = {
      "States0:  A C       ",
      "S:         ",
      "BitwordXassign3 for sol 3:     b4",
      "h   ffffffff",
      "Xassign1: 1 0 1 1 0 0 0 1 ",
      "x1 assignment: 1 0 1 1 0 0 0 1      entry:  8   CDE  |  D  pat: 16",
  };
  EXPECT_EQ(sink.lines, expected);
  EXPECT_EQ(Format("pat %d:  %d", 3, -2), "pat 3:  -2");
  EXPECT_EQ(Format("%i|%d|%x|%x|%%", INT32_MIN, 0, 0u, 0xDEADBEEFu), "-2147483648|0|0|deadbeef|%");
  // A long argument has to come out whole, not cut to a fixed buffer.
  EXPECT_EQ(Format("%s", std::string(300, 'x').c_str()).size(), 300u);
}

}  // namespace
}  // namespace ormelo
