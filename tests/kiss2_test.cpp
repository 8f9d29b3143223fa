// The KISS2 reader on its own: what it builds, and the one-line errors.

#include <string>

#include <gtest/gtest.h>

#include "io/kiss2_reader.h"
#include "io/printable.h"

namespace ormelo {
namespace {

// One text covers the common forms together: mixed line ends, a comment after a transition, tabs
// between fields, a '-' input, a '*' next state and text after .e.
TEST(Kiss2, ReadsStatesTransitionsAndOutputs) {
  const Kiss2File k = ReadKiss2(
      "# a comment line\r\n"
      ".i 1\r\n"
      ".o 3\n"
      ".s 4\n"
      ".r run\n"
      "0 start run 1-0   # the reset state is named first: it is A\n"
      "1 start start 0-1\n"
      "- run stop --1\n"
      "0 stop * 111\n"
      "1 stop\tidle\t---\n"
      "0 run  stop  1--\n"
      ".e\n"
      "anything after the end is not read\n",
      "m.kiss2");
  const Machine& m = k.machine;
  ASSERT_EQ(m.StateCount(), 4);
  // .r puts run at index 0 although start is named first in the transitions; the others follow in
  // order of appearance. idle occurs only as a next state and still counts, which makes the four
  // that .s promises.
  EXPECT_EQ(m.stateNames, (std::vector<std::string>{"run", "start", "stop", "idle"}));
  EXPECT_EQ(m.resetState, 0);
  EXPECT_EQ(m.inputCount, 1);
  EXPECT_EQ(m.outputCount, 3);
  // One transition a line, with its line.
  ASSERT_EQ(m.transitions.size(), 6u);
  // The '-' input is a cube that cares about no bit. The output "--1" sets bit 2 only, and the
  // last number is the line in the file, with the comment and the directives counted.
  EXPECT_EQ(m.transitions[2], (Transition{InputCube{0, 0}, 0, 2, 0b100, 0b100, 8}));
  // A '*' as next state gives kNoState, but the transition stays, because its outputs 111 are
  // still specified.
  EXPECT_EQ(m.transitions[3], (Transition{InputCube{0, 1}, 2, kNoState, 0b111, 0b111, 9}));
  // [u][state]; idle has no line of its own.
  const int32_t next[2][4] = {{2, 0, kNoState, kNoState}, {2, 1, 3, kNoState}};
  // The line with '-' answers for run under both inputs, so stop, index 2, stands first in both
  // rows.
  for (uint32_t u = 0; u < 2; ++u) {
    for (int32_t s = 0; s < 4; ++s) EXPECT_EQ(ResponseAt(m, s, u).to, next[u][s]) << u << " " << s;
  }
  // Bit k is output k + 1, the k-th character from the left. run with
  // input 0 merges "--1" and "1--".
  EXPECT_EQ(ResponseAt(m, 0, 0).outputCare, 0b101u);
  EXPECT_EQ(ResponseAt(m, 0, 0).outputValue, 0b101u);
  EXPECT_EQ(ResponseAt(m, 0, 1).outputCare, 0b100u);
  // "1-0" specifies outputs 1 and 3, so the care bits are 101; only output 1 is 1, so the value is
  // 001.
  EXPECT_EQ(ResponseAt(m, 1, 0).outputCare, 0b101u);
  EXPECT_EQ(ResponseAt(m, 1, 0).outputValue, 0b001u);
  EXPECT_EQ(ResponseAt(m, 1, 1).outputValue, 0b100u);
  EXPECT_EQ(ResponseAt(m, 2, 0).outputCare, 0b111u);
  EXPECT_EQ(ResponseAt(m, 2, 1).outputCare, 0u);
  // Nothing is known of idle, neither a next state nor an output, unlike stop under input 0, which
  // lacks only the next state.
  EXPECT_FALSE(ResponseAt(m, 3, 0).Specified());
  EXPECT_EQ(m.FindState("stop"), 2);
  // State names are matched by exact case.
  EXPECT_EQ(m.FindState("STOP"), kNoState);
}

// Windows editors start a UTF-8 file with a byte-order mark.
TEST(Kiss2, ByteOrderMarkIsSkipped) {
  // If the mark stayed, the first word would not be ".i" and the line would not be read as a
  // directive.
  const Kiss2File k = ReadKiss2("\xEF\xBB\xBF.i 1\n0 a b\n1 b a\n", "bom.kiss2");
  EXPECT_EQ(k.machine.stateNames, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ResponseAt(k.machine, 0, 0).to, 1);
}

TEST(Kiss2, StateCountIsTheNamesNotTheFilledCells) {
  // Six states, of which only two have transitions.
  const Kiss2File k = ReadKiss2("0 a b\n1 a c\n0 b d\n1 b e\n- f *\n", "six.kiss2");
  // The names a to f are indexed in order of appearance. c, d and e occur only as next states, and
  // f has a line that leads nowhere; all of them count. There is no .o and no .r, which gives 0
  // outputs and no reset state.
  const Machine& m = k.machine;
  EXPECT_EQ(m.StateCount(), 6);
  EXPECT_EQ(m.outputCount, 0);
  EXPECT_EQ(m.resetState, kNoState);
  EXPECT_EQ(ResponseAt(m, 5, 0).to, kNoState);
  EXPECT_EQ(ResponseAt(m, 5, 1).to, kNoState);
}

TEST(Kiss2, IdenticalRepeatsAndCodesAreAccepted) {
  // .code comes first in the file and names b before a, so b is state 0 although the transitions
  // start with a. The codes follow the same order.
  const Kiss2File k =
      ReadKiss2(".code b 10\n.code a 01\n0 a b 1\n0 a b 1\n- b a -\n1 a * 0\n", "c.kiss2");
  const Machine& m = k.machine;
  ASSERT_EQ(m.StateCount(), 2);
  EXPECT_EQ(m.stateNames[0], "b");
  EXPECT_EQ(k.codes, (std::vector<std::string>{"10", "01"}));
  EXPECT_EQ(ResponseAt(m, 1, 0).to, 0);
  // Input 1 of a has no next state, yet its output is specified as 0, so the care bit is set.
  EXPECT_EQ(ResponseAt(m, 1, 1).to, kNoState);
  EXPECT_EQ(ResponseAt(m, 1, 1).outputCare, 1u);
  // The repeat adds nothing.
  EXPECT_EQ(m.transitions.size(), 3u);
}

// Beyond ormelo-solve's limits: several inputs as cubes, and '*' as the
// current state for every state.
TEST(Kiss2, ReadsMachinesOfAnyShapeWithTheModelLimits) {
  // Without the third argument, .i 3 would be refused.
  const Kiss2File k = ReadKiss2(
      ".i 3\n.o 1\n"
      "1-0 a b 1\n"
      "--1 * a -\n"
      "0-0 b c 0\n"
      "110 c a 1\n",
      "wide.kiss2", kKiss2ModelLimits);
  const Machine& m = k.machine;
  EXPECT_EQ(m.inputCount, 3);
  EXPECT_EQ(m.StateCount(), 3);
  // The '*' line became one transition per state, a before b before c.
  ASSERT_EQ(m.transitions.size(), 6u);
  // For "1-0" the value is 100 and the care mask 101. The leftmost input character is the highest
  // bit, while the leftmost output character is bit 0.
  EXPECT_EQ(m.transitions[0].input, (InputCube{0b100, 0b101}));
  // The three transitions keep the place of the '*' line, right after the first one, and share its
  // line number 4. Each goes to a, index 0, with no output specified.
  for (int32_t s = 0; s < 3; ++s) {
    EXPECT_EQ(m.transitions[1 + static_cast<size_t>(s)],
              (Transition{InputCube{0b001, 0b001}, s, 0, 0, 0, 4}));
  }
  // Input 111 of c matches "--1" but not "110", so it goes to a. Input 010 of b matches "0-0" and
  // goes to c.
  EXPECT_EQ(ResponseAt(m, 2, 0b111).to, 0);
  EXPECT_EQ(ResponseAt(m, 1, 0b010).to, 2);
  // For a, "1-0" needs the first bit set and "--1" the last, so 010 is matched by neither.
  EXPECT_FALSE(ResponseAt(m, 0, 0b010).Specified());

  // Ten states and, without .i, the first line's five inputs are fine here.
  std::string ring;
  // Nine lines, from a to i, each naming the next letter, so j is the tenth state without a line
  // of its own.
  for (char c = 'a'; c < 'j'; ++c)
    ring += Cat({"0-1-0 ", std::string(1, c), " ", std::string(1, c + 1), "\n"});
  const Kiss2File many = ReadKiss2(ring, "ring.kiss2", kKiss2ModelLimits);
  EXPECT_EQ(many.machine.inputCount, 5);
  EXPECT_EQ(many.machine.StateCount(), 10);
}
struct ErrorCase {
  const char* content;
  const char* message;  // the whole line after "bad.kiss2:"
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter of a failed
// case. PrintToString writes newlines as escapes; without this function the struct would be shown
// as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.content); }

class Kiss2Errors : public ::testing::TestWithParam<ErrorCase> {};

// Runs once for each case in the table, with the reader's default limits. The whole message is
// compared, and an exception of another type fails the case.
TEST_P(Kiss2Errors, OneLineNamingFileAndLine) {
  const ErrorCase& c = GetParam();
  try {
    ReadKiss2(c.content, "bad.kiss2");
    FAIL() << "no error for: " << c.content;
  } catch (const Kiss2Error& error) {
    EXPECT_EQ(std::string(error.what()), std::string("bad.kiss2:") + c.message);
  }
}

// With the model's limits overlapping cubes must agree: the error names the
// lowest input point where they do not, and the earlier line.
TEST(Kiss2, OverlappingCubesThatDisagreeNameBothLines) {
  const ErrorCase cases[] = {
      {".i 2\n1- a b\n-1 a c\n",
       "3: state 'a' with input 11 goes to 'c' here but to 'b' on line 2"},
      {".i 2\n.o 2\n0- a b 1-\n-- a b -1\n-1 a b -0\n",
       "5: output 2 of state 'a' with input 01 is 0 here but 1 on line 4"},
      {".i 2\n-1 * b\n11 a c\n",
       "3: state 'a' with input 11 goes to 'c' here but to 'b' on line 2"},
      {".i 2\n00 a b\n0- * c\n",
       "3: state 'a' with input 00 goes to 'c' here but to 'b' on line 2"},
      {"10 a b\n1 a b\n", "2: expected 2 input bits of 0, 1 or -, got '1'"},
      {".i 33\n", "1: the machine has 1 to 32 inputs, got '.i 33'"},
      {".o 65\n", "1: at most 64 outputs, got '.o 65'"},
  };
  for (const ErrorCase& c : cases) {
    try {
      ReadKiss2(c.content, "bad.kiss2", kKiss2ModelLimits);
      ADD_FAILURE() << "no error for: " << c.content;
    } catch (const Kiss2Error& error) {
      EXPECT_EQ(std::string(error.what()), std::string("bad.kiss2:") + c.message);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Kiss2Errors,
    ::testing::Values(
        ErrorCase{".i 2\n", "1: the machine must have exactly one input (.i 1), got '.i 2'"},
        ErrorCase{"0 a b\n.i one\n", "2: '.i' needs a number, got 'one'"},
        ErrorCase{".o 17\n", "1: at most 16 outputs, got '.o 17'"},
        ErrorCase{"0 a b\n.o 1\n", "2: '.o' must come before the transition lines"},
        ErrorCase{".r a\n.r b\n", "2: '.r' given twice (first on line 1)"},
        ErrorCase{".x 3\n", "1: unknown directive '.x'"},
        ErrorCase{"# two\n0 a b\n0 a c\n",
                  "3: state 'a' with input 0 goes to 'c' here but to 'b' on line 2"},
        ErrorCase{"- a b\n1 a c\n",
                  "2: state 'a' with input 1 goes to 'c' here but to 'b' on line 1"},
        ErrorCase{".o 2\n0 a b 1-\n- a * -0\n1 a * 01\n",
                  "4: output 2 of state 'a' with input 1 is 1 here but 0 on line 3"},
        ErrorCase{"0 a b\n0 a b 1\n",
                  "2: expected 'INPUT CURRENT NEXT' (no outputs), got '0 a b 1'"},
        ErrorCase{".o 1\n0 a\n", "2: expected 'INPUT CURRENT NEXT OUTPUTS', got '0 a'"},
        ErrorCase{".o 2\n0 a b 101\n", "2: expected 2 output bits of 0, 1 or -, got '101'"},
        ErrorCase{".o 2\n0 a b 1x\n", "2: expected 2 output bits of 0, 1 or -, got '1x'"},
        ErrorCase{".o 1\n0 a b 10\n", "2: expected 1 output bit of 0, 1 or -, got '10'"},
        ErrorCase{"x a b\n", "1: the input must be 0, 1 or -, got 'x'"},
        ErrorCase{"01 a b\n", "1: the input must be 0, 1 or -, got '01'"},
        ErrorCase{"0 * b\n", "1: the current state must be a name, got '*'"},
        ErrorCase{"0 - b\n", "1: the current state must be a name, got '-'"},
        // Where two lines meet at both input values the first is named.
        ErrorCase{"1 a c\n0 a d\n- a b\n",
                  "3: state 'a' with input 0 goes to 'b' here but to 'd' on line 2"},
        ErrorCase{"0 a b\n.r -\n", "2: a state cannot be named '-'"},
        // A mistyped reset state would otherwise be a state of its own.
        ErrorCase{".r idel\n0 idle a\n",
                  "1: '.r' names 'idel', which no transition line or '.code' has"},
        ErrorCase{"0 a b\n0 c d\n0 e f\n0 g h\n.r i\n",
                  "5: '.r' names 'i', which no transition line or '.code' has"},
        ErrorCase{".code * 1\n", "1: a state cannot be named '*'"},
        ErrorCase{"0 a\x01 b\n", "1: state name 'a\\x01' holds a control character"},
        ErrorCase{"0 a b\x7F\n", "1: state name 'b\\x7F' holds a control character"},
        ErrorCase{".s 3\n0 a b\n", "1: '.s 3' but the file names 2 states"},
        ErrorCase{".p 2\n0 a b\n", "1: '.p 2' but the file has 1 transition line"},
        ErrorCase{".code a 0\n.code b 0\n", "2: states 'a' and 'b' have the same code"},
        ErrorCase{".code a 01\n.code b 0\n", "2: codes of different lengths"},
        ErrorCase{".code a 2\n", "1: a code is 1 to 16 bits 0 or 1, got '2'"},
        ErrorCase{".ilb a b\n0 s t\n", "1: '.ilb' names 2 inputs but the machine has 1"},
        ErrorCase{".o 2\n.ob z\n0 s t 00\n", "2: '.ob' names 1 outputs but the machine has 2"},
        ErrorCase{".ob y\n.ob z\n", "2: '.ob' given twice (first on line 1)"},
        ErrorCase{
            "0 a b\n0 c d\n0 e f\n0 g h\n"
            "0 very_long_state_name_that_goes_on_and_on_and_on_far_beyond_sixty_characters a\n",
            "5: more than 8 states: "
            "'very_long_state_name_that_goes_on_and_on_and_on_far_beyond_s...' "
            "would be the 9th"}));

}  // namespace
}  // namespace ormelo
