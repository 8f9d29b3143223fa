// The machine model: what a state does at an input point, code widths and
// encodings.

#include "model/machine.h"

#include <gtest/gtest.h>

namespace ormelo {
namespace {

TEST(Machine, ResponseTakesEveryTransitionThatCoversThePoint) {
  Machine m;
  m.stateNames = {"a", "b"};
  m.inputCount = 2;
  m.outputCount = 3;
  // u1 is the high bit: {0b10, 0b10} is u1 = 1, u2 free.
  m.transitions = {
      {InputCube{0b10, 0b10}, 0, 1, 0b001, 0b011, 1},
      {InputCube{0b01, 0b01}, 0, kNoState, 0b100, 0b110, 2},
      {InputCube{0, 0}, 1, 0, 0, 0, 3},
  };
  EXPECT_EQ(ResponseAt(m, 0, 0b11), (Response{1, 0b101, 0b111}));
  EXPECT_EQ(ResponseAt(m, 0, 0b10), (Response{1, 0b001, 0b011}));
  EXPECT_EQ(ResponseAt(m, 0, 0b01), (Response{kNoState, 0b100, 0b110}));
  EXPECT_FALSE(ResponseAt(m, 0, 0b00).Specified());
  EXPECT_EQ(ResponseAt(m, 1, 0b01).to, 0);
  EXPECT_EQ(m.FindState("b"), 1);
  EXPECT_EQ(m.FindState("c"), kNoState);
}

TEST(Machine, CodeWidthsAndEncodings) {
  const std::pair<int32_t, int32_t> widths[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2},
                                                {5, 3}, {8, 3}, {9, 4}, {256, 8}};
  for (const auto& [states, bits] : widths) EXPECT_EQ(MinimumCodeBits(states), bits) << states;

  Machine m;
  m.stateNames = {"a", "b", "c"};
  EXPECT_TRUE(IsValidEncoding(m, {2, {0, 3, 1}}));
  EXPECT_FALSE(IsValidEncoding(m, {2, {0, 3, 3}}));  // a code twice
  EXPECT_FALSE(IsValidEncoding(m, {2, {0, 4, 1}}));  // wider than the bits
  EXPECT_FALSE(IsValidEncoding(m, {2, {0, 1}}));     // a state without a code
  EXPECT_FALSE(IsValidEncoding(m, {9, {0, 1, 2}}));  // beyond the model
  // The point reads the inputs left of the code: 8u + 4x1 + 2x2 + x3.
  EXPECT_EQ(FunctionPoint(1, 0b101, 3), 13u);
  EXPECT_EQ(FunctionPoint(0b10, 0b01, 2), 0b1001u);
}

}  // namespace
}  // namespace ormelo
