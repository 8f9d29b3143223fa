// The readers and writers of ormelo-solve, called directly.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/batch_file.h"
#include "io/cells.h"
#include "io/equation_text.h"
#include "io/given_codes.h"
#include "io/input_file.h"
#include "io/json_writer.h"
#include "io/kiss2_reader.h"
#include "io/kiss2_writer.h"
#include "io/printable.h"
#include "io/report.h"
#include "io/table_file.h"
#include "io/text_writer.h"
#include "io/whole_file.h"
#include "logic/equation.h"
#include "search/search.h"
#include "search/search_state.h"
#include "search/transition_table.h"
#include "tests/support/json.h"
#include "tests/support/temp_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

using ormelo::test::Json;
using ormelo::test::TempFile;

// Turns a refusal into a plain string, so each case can be compared with one expected text.
// Content that parses gives "(no error)". Exceptions other than InputError are not caught here and
// fail the test by themselves.
std::string TableError(const std::string& content, const std::string& name = "t.txt") {
  try {
    ormelo::CellsFromTable(content, name);
  } catch (const ormelo::InputError& error) {
    return error.what();
  }
  return "(no error)";
}

TEST(IoTest, TableFileErrors) {
  struct Case {
    std::string content;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"A E\n", "t.txt:1: expected 'STATE NEXT0 NEXT1', got 'A E'"},
      {"# c\r\n\nA E C D\r\n", "t.txt:3: expected 'STATE NEXT0 NEXT1', got 'A E C D'"},
      {"A E C\n  I A B", "t.txt:2: state must be one of A..H, got 'I'"},
      {"AB E C", "t.txt:1: state must be one of A..H, got 'AB'"},
      {"A E C\nB E E\nA B B\n", "t.txt:3: state A is listed twice"},
      {"\t\x01\xff A B", "t.txt:1: state must be one of A..H, got '\\x01\\xFF'"},
      {std::string(100, 'x') + " A B",
       "t.txt:1: state must be one of A..H, got '" + std::string(60, 'x') + "...'"},
  };
  for (const Case& c : cases) EXPECT_EQ(TableError(c.content), c.error) << c.content;
  // The file name is the user's own: never cut, but kept on one line.
  const std::string longName(200, 'n');
  // The 200 letters must come back whole, while the newline in the name turns into the four
  // characters \x0A, so the message stays on one line.
  EXPECT_EQ(TableError("A", longName + "\n"),
            longName + "\\x0A:1: expected 'STATE NEXT0 NEXT1', got 'A'");
}

TEST(IoTest, TableFileCells) {
  const ormelo::CellTexts cells =
      ormelo::CellsFromTable("# comment\r\n\tC  B D # after\r\nA E C\nH - z\n\nB E -\n", "t.txt");
  // The first eight cells are the next states of A..H on input 0, the last eight those on input 1.
  // So "A E C" fills cell 0 with E and cell 8 with C, and "H - z" leaves cell 7 empty and puts z
  // in cell 15. Rows may come in any order, "-" and a missing row both give empty cells, and the
  // next state's letter is not checked at this stage.
  const ormelo::CellTexts expected = {"E", "E", "B", "", "", "", "", "",
                                      "C", "",  "D", "", "", "", "", "z"};
  EXPECT_EQ(cells, expected);
  EXPECT_EQ(ormelo::CellsFromTable("", "t.txt"), ormelo::CellTexts{});
  // A byte-order mark first, as Windows editors write it, is not text.
  EXPECT_EQ(
      ormelo::CellsFromTable("\xEF\xBB\xBF\tC  B D # after\r\nA E C\nH - z\n\nB E -\n", "t.txt"),
      expected);
}

// The cells as the search reads them: the state count is the letters of
// input 0, and a letter beyond it is no transition.
TEST(IoTest, MachineFromCells) {
  // Of the 16 fields, the first three are B, A and H, so the machine has the states A, B and C. H
  // lies beyond C, so state C has no transition on input 0.
  const ormelo::Machine m =
      ormelo::MachineFromCells(*ormelo::CellsFromList("B,A,H,,,,,,A,,C,,,,,"));
  ASSERT_EQ(m.StateCount(), 3);
  EXPECT_EQ(m.stateNames, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(m.inputCount, 1);
  EXPECT_EQ(m.outputCount, 0);
  EXPECT_EQ(m.resetState, ormelo::kNoState);
  // Indexed by input first, then by state, in the same order as the cell list.
  const int32_t next[2][3] = {{1, 0, ormelo::kNoState}, {0, ormelo::kNoState, 2}};
  for (uint32_t u = 0; u < 2; ++u)
    for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(ormelo::ResponseAt(m, s, u).to, next[u][s]) << u << s;
  // Two inputs times three states make six places; the H of state C on input 0 and the empty field
  // of state B on input 1 give no transition, which leaves four.
  EXPECT_EQ(m.transitions.size(), 4u);
  // Without a filled cell there are no states, and that is an empty machine, not an error.
  EXPECT_EQ(ormelo::MachineFromCells(ormelo::CellTexts{}).StateCount(), 0);
}

// A machine of more inputs is written one line a transition, and reads
// back as itself under the model's limits.
TEST(IoTest, Kiss2WriterTakesAnyInputs) {
  const std::string text = ".i 3\n.o 1\n.r b\n1-0 a b 1\n--1 * a -\n0-0 b c 0\n110 c a 1\n";
  const ormelo::Machine m = ormelo::ReadKiss2(text, "in.kiss2", ormelo::kKiss2ModelLimits).machine;
  ormelo::EncodingResult e;
  // The codes are given by state index and the indexes are b, a, c, so b gets 00, a gets 01 and c
  // gets 11.
  e.encoding = {2, {0, 1, 3}};
  // Three plain rows and the '*' row spread over three states make the six of ".p 6". Rows are
  // grouped by state index and keep the order of the source within a state, which is why the
  // spread row comes first for b but second for a.
  const std::string written = ormelo::ExportKiss2(m, e);
  // .r names b first, so b is state 0; the '*' line is one line a state.
  EXPECT_EQ(written,
            ".i 3\n.o 1\n.p 6\n.s 3\n.code b 00\n.code a 01\n.code c 11\n.r b\n"
            "--1 b a -\n0-0 b c 0\n1-0 a b 1\n--1 a a -\n--1 c a -\n110 c a 1\n.e\n");
  const ormelo::Kiss2File back = ormelo::ReadKiss2(written, "out.kiss2", ormelo::kKiss2ModelLimits);
  EXPECT_EQ(back.machine.stateNames, m.stateNames);
  EXPECT_EQ(back.machine.resetState, 0);
  EXPECT_EQ(back.codes, (std::vector<std::string>{"00", "01", "11"}));
  // The two machines are compared by their answers at all eight input points, not row by row,
  // because the '*' row has become three rows.
  for (int32_t s = 0; s < 3; ++s)
    for (uint32_t point = 0; point < 8; ++point) {
      EXPECT_EQ(ormelo::ResponseAt(back.machine, s, point), ormelo::ResponseAt(m, s, point))
          << s << point;
    }
  // Codes that do not fit are a defect, not a file.
  e.encoding = {2, {0, 1, 1}};
  // States a and c now share code 01. The caller made this error, not the text of a file, hence
  // logic_error where bad input gives InputError.
  EXPECT_THROW(ormelo::ExportKiss2(m, e), std::logic_error);
}

// Every writer and printer refuses a result made for another machine.
TEST(IoTest, ResultsMustFitTheirMachine) {
  // The example machine has seven states, A to G, one input and no outputs. The result below
  // therefore needs seven codes, and with three bits a next-state cover for each bit over 1 + 3 =
  // 4 variables.
  const ormelo::Machine m = ormelo::MachineFromCells(ormelo::ExampleCells());
  ormelo::EncodingResult e;
  e.encoding = {3, {0, 1, 2, 3, 4, 5, 6}};
  // A cover without cubes is the constant 0, which is enough for a result that fits and is printed
  // as "D1 = 0".
  e.nextState.assign(3, ormelo::Cover{4, {}});
  EXPECT_NO_THROW(ormelo::CheckFits(m, e));
  EXPECT_EQ(ormelo::NextStateTexts(m, e), (std::vector<std::string>{"D1 = 0", "D2 = 0", "D3 = 0"}));
  // Each wrong result starts as a fresh copy of the fitting one and has a single thing spoiled, so
  // a throw can be put down to that one change.
  ormelo::EncodingResult wrong = e;
  wrong.nextState.pop_back();
  EXPECT_THROW(ormelo::CheckFits(m, wrong), std::logic_error);
  wrong = e;
  // A JK flip-flop has two inputs, J and K, so three covers no longer serve three bits.
  wrong.kind = ormelo::FlipFlopKind::JK;
  EXPECT_THROW(ormelo::CheckFits(m, wrong), std::logic_error);
  wrong = e;
  // Asked through NextStateTexts instead of CheckFits, to show that the printer refuses the misfit
  // too. The cover claims five variables where the machine and code give four.
  wrong.nextState[2].variables = 5;
  EXPECT_THROW(ormelo::NextStateTexts(m, wrong), std::logic_error);
  wrong = e;
  // The machine has no outputs, so a single output cover is already one too many.
  wrong.outputs.push_back(ormelo::Cover{4, {}});
  EXPECT_THROW(ormelo::CheckFits(m, wrong), std::logic_error);
  wrong = e;
  wrong.encoding.codes.pop_back();
  EXPECT_THROW(ormelo::CheckFits(m, wrong), std::logic_error);
}

TEST(IoTest, TableFileReading) {
  // Does for a path what TableError does for a text: the message of the refusal, or "(no error)".
  auto error = [](const std::string& path) -> std::string {
    try {
      ormelo::ReadTableFile(path);
    } catch (const ormelo::InputError& e) {
      return e.what();
    }
    return "(no error)";
  };
  // A file of exactly kMaxTableBytes is still accepted, and one byte more is refused. Spaces alone
  // hold no rows, so nothing but the size can raise an error here.
  const TempFile atLimit(std::string(ormelo::kMaxTableBytes, ' '));
  EXPECT_EQ(error(atLimit.name()), "(no error)");
  const TempFile overLimit(std::string(ormelo::kMaxTableBytes + 1, ' '));
  std::string tooLarge = "'";
  tooLarge += overLimit.name();
  tooLarge += "' is larger than a table can be (1 MiB)";
  EXPECT_EQ(error(overLimit.name()), tooLarge);
  const std::string dir = ormelo::test::TempDirectory().string();
  EXPECT_EQ(error(dir), "cannot read '" + dir + "': it is a directory");
  EXPECT_EQ(error(dir + "/none"), "cannot open '" + dir + "/none'");

  // Written out in full so that reading from disk and the built-in example are held to the same
  // cells.
  const TempFile example(std::string("A E C\nB E E\nC B D\nD F B\nE A F\nF D G\nG A A\n"));
  EXPECT_EQ(ormelo::ReadTableFile(example.name()), ormelo::ExampleCells());
}

TEST(IoTest, PrintableCutsLongQuotes) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::string sixty(60, 'a');
  // The limit is 60 characters of output, not of input, and an escape counts as four. Exactly 60
  // letters pass uncut; a 61st brings the dots.
  const std::vector<Case> cases = {
      {"plain text", "plain text"},
      {sixty, sixty},
      {sixty + "b", sixty + "..."},
      {"\x01\x7f\x80", "\\x01\\x7F\\x80"},
      // An escape is never split: 59 characters leave no room for one.
      {std::string(59, 'a') + "\xff", std::string(59, 'a') + "..."},
      {std::string(1 << 20, '\0'),
       [] {
         std::string s;
         // Fifteen escapes of four characters fill the 60 exactly, so the rest of the megabyte is
         // replaced by the dots.
         for (int i = 0; i < 15; ++i) s += "\\x00";
         return s + "...";
       }()},
  };
  for (const Case& c : cases) EXPECT_EQ(ormelo::Printable(c.in), c.out) << c.out;
  EXPECT_EQ(ormelo::PrintableWhole(sixty + sixty + "\n"), sixty + sixty + "\\x0A");
}

TEST(IoTest, JsonStringEscapes) {
  std::ostringstream out;
  ormelo::WriteJsonString(out, std::string("a\"b\\c/\n\t\r\x01\x1f\x7f\x80\xff\0z", 16));
  EXPECT_EQ(out.str(), "\"a\\\"b\\\\c/\\n\\t\\r\\u0001\\u001f\\u007f\\u0080\\u00ff\\u0000z\"");
}

// A KISS2 state name in UTF-8 must read back as itself; a byte that is no
// part of a well-formed sequence keeps its own escape.
TEST(IoTest, JsonStringUtf8) {
  const auto json = [](std::string_view text) {
    std::ostringstream out;
    ormelo::WriteJsonString(out, text);
    return out.str();
  };
  // Bytes C3 A9 carry the bits 3 and 0x29: 3 * 64 + 0x29 = 0xE9, hence one escape for two bytes.
  EXPECT_EQ(json("caf\xC3\xA9"), "\"caf\\u00e9\"");
  EXPECT_EQ(json("\xE2\x86\x92 \xF0\x9F\x98\x80"), "\"\\u2192 \\ud83d\\ude00\"");
  EXPECT_EQ(json("\xC3"), "\"\\u00c3\"");                        // cut short
  EXPECT_EQ(json("\xC0\xAF"), "\"\\u00c0\\u00af\"");             // overlong
  EXPECT_EQ(json("\xED\xA0\x80"), "\"\\u00ed\\u00a0\\u0080\"");  // a surrogate
}

// The names in the order they were read, so comparing them pins the order of the keys as well as
// their presence.
std::vector<std::string> Keys(const Json& object) { return object.order; }

TEST(IoTest, JsonShape) {
  auto ws = std::make_unique<ormelo::SearchState>();
  ormelo::NullSink sink;
  ormelo::SearchHost host;
  std::string message;
  // The search fills both the state and the message, and ReportSearch then builds the report from
  // them, so the two calls must stay in this order.
  const auto outcome = ormelo::StartSearch(*ws, ormelo::ExampleCells(), sink, host, message);
  ormelo::Report report = ormelo::ReportSearch(*ws, outcome, message);
  report.line = 12;
  report.optimumAsked = true;
  const ormelo::Machine machine = ormelo::MachineFromCells(ormelo::ExampleCells());
  // This optimum is put together by hand, not found by a search. It serves only to check how its
  // fields are written, so its equations need not realise the example machine.
  ormelo::EncodingResult optimum;
  optimum.encoding = {3, {0, 4, 3, 7, 2, 5, 6}};
  // The variables are u, x1, x2, x3, so the covers become 1---, -1-- and an empty one for D1, D2
  // and D3.
  for (const char* sum : {"u", "x1", "0"})
    optimum.nextState.push_back(*ormelo::ParseSumOfProducts(sum, ormelo::VariableNames(1, 3)));
  optimum.cost = {2, 2};
  optimum.plaTerms = 2;
  optimum.pla = {4, 3, {}};
  // One PLA row for each of the two products, feeding just the function it came from. D3 is 0 and
  // has no cube to take, so the loop must stop at 2.
  for (size_t f = 0; f < 2; ++f) {
    ormelo::FunctionSet feeds;
    feeds.Add(static_cast<int32_t>(f));
    optimum.pla.rows.push_back({optimum.nextState[f].cubes[0], feeds});
  }
  report.optimum = optimum;
  // The report holds pointers to the machine and the trace, so both locals must live until the
  // last write that uses them.
  report.machine = &machine;
  const std::vector<std::string> trace = {"first", "sec\"ond"};
  report.trace = &trace;

  std::ostringstream oneLine, spread;
  ormelo::WriteJson(oneLine, report, ormelo::JsonLayout::OneLine);
  ormelo::WriteJson(spread, report, ormelo::JsonLayout::Spread);
  const std::string line = oneLine.str();
  // The first newline found is also the last character: one report takes exactly one line.
  ASSERT_EQ(line.find('\n'), line.size() - 1);
  const std::optional<Json> j = ormelo::test::ReadJson(line);
  ASSERT_TRUE(j) << line;
  const std::optional<Json> same = ormelo::test::ReadJson(spread.str());
  ASSERT_TRUE(same) << spread.str();
  // The layouts may differ in white space but not in content.
  EXPECT_TRUE(ormelo::test::SameJson(*j, *same));
  EXPECT_GT(spread.str().find("\n  {\"number\": 2"), 0u);

  EXPECT_EQ(Keys(*j), (std::vector<std::string>{"line", "status", "message", "nstates", "dccount",
                                                "line_combos", "triples", "tried", "solutions",
                                                "optimum", "trace"}));
  EXPECT_EQ((*j)["line"].Int(), 12);
  EXPECT_EQ((*j)["message"].text, "5 solutions found");
  ASSERT_EQ((*j)["solutions"].items.size(), 5u);
  const Json& first = (*j)["solutions"][0];
  EXPECT_EQ(Keys(first),
            (std::vector<std::string>{"number", "lines", "x", "cost", "codes", "equations",
                                      "outputs", "literals", "products", "mended"}));
  EXPECT_EQ(first["literals"].Int(), 13);
  EXPECT_EQ(first["products"].Int(), 6);
  ASSERT_EQ(first["mended"].items.size(), 3u);
  for (const Json& flag : first["mended"].items) EXPECT_EQ(flag.kind, Json::Bool);
  const Json& o = (*j)["optimum"];
  EXPECT_EQ(Keys(o),
            (std::vector<std::string>{"flip_flops", "codes", "equations", "outputs", "literals",
                                      "products", "pla_terms", "figure", "proven", "lower_bound",
                                      "stopped_by", "exact_minimisation", "cubes", "pla"}));
  EXPECT_EQ(Keys(o["cubes"]), (std::vector<std::string>{"variables", "D1", "D2", "D3"}));
  EXPECT_EQ(o["cubes"]["D2"].items.size(), 1u);
  EXPECT_EQ(o["cubes"]["D2"][0].text, "-1--");
  EXPECT_TRUE(o["cubes"]["D3"].items.empty());
  EXPECT_EQ(o["pla"]["rows"].items.size(), 2u);
  EXPECT_EQ(o["pla"]["rows"][0][0].text, "1---");
  EXPECT_EQ(o["pla"]["rows"][0][1].text, "100");
  EXPECT_TRUE(o["outputs"].items.empty());
  EXPECT_EQ(o["flip_flops"].text, "d");
  EXPECT_EQ(Keys(o["codes"]), (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G"}));
  // B has code 4, written as three bits with the highest first: 100. G has 6, which gives 110.
  EXPECT_EQ(o["codes"]["B"].text, "100");
  EXPECT_EQ(o["codes"]["G"].text, "110");
  EXPECT_EQ(o["equations"][2].text, "D3 = 0");
  EXPECT_EQ((*j)["trace"][1].text, "sec\"ond");

  // What cut a search short is said in the JSON and in the text.
  struct Cut {
    ormelo::StoppedBy by;
    const char* json;
    const char* text;
  };
  using ormelo::StoppedBy;
  report.trace = nullptr;
  // Effort is named in the JSON but adds nothing to the text; the time limit and the interrupt
  // appear in both. With nothing to report, the JSON key stays and holds null.
  for (const Cut& c : {Cut{StoppedBy::Nothing, nullptr, ""}, Cut{StoppedBy::Effort, "effort", ""},
                       Cut{StoppedBy::TimeLimit, "time-limit", " (stopped by the time limit)"},
                       Cut{StoppedBy::Interrupt, "interrupt", " (interrupted)"}}) {
    report.optimum->proven = false;
    // Kept below the cost of {2, 2}, so the result can truthfully be called not proven.
    report.optimum->lowerBound = {1, 1};
    report.optimum->stoppedBy = c.by;
    std::ostringstream json, text;
    ormelo::WriteJson(json, report, ormelo::JsonLayout::OneLine);
    const std::optional<Json> cut = ormelo::test::ReadJson(json.str());
    ASSERT_TRUE(cut) << json.str();
    const Json& by = (*cut)["optimum"]["stopped_by"];
    if (c.json == nullptr) {
      EXPECT_EQ(by.kind, Json::Null);
    } else {
      EXPECT_EQ(by.text, c.json);
    }
    ormelo::WriteText(text, report);
    // The newline at the end of the sought text matters: for the two cases without a remark, the
    // line must stop right after the bound.
    EXPECT_NE(
        text.str().find("\n  best found, not proven: lower bound 1" + std::string(c.text) + "\n"),
        std::string::npos)
        << text.str();
  }

  // A batch line that never reached the search keeps the same keys.
  ormelo::Report error = ormelo::ReportLineError(3, "needs 16 comma-separated fields, got 2");
  error.optimumAsked = true;
  std::ostringstream errorLine;
  ormelo::WriteJson(errorLine, error, ormelo::JsonLayout::OneLine);
  // Compared byte for byte: "error" stands after "status", the counts are 0, the solutions are an
  // empty list, and the optimum that was asked for is null.
  EXPECT_EQ(errorLine.str(),
            "{\"line\": 3, \"status\": \"error\", \"error\": \"needs 16 comma-separated fields, "
            "got 2\", \"message\": \"\", \"nstates\": 0, \"dccount\": 0, \"line_combos\": 0, "
            "\"triples\": 0, \"tried\": 0, \"solutions\": [], \"optimum\": null}\n");
}

// Reads a whole batch and keeps each line with its number in the file. The temporary file is
// declared first, so it outlives the input and the reader built on it.
std::vector<std::pair<size_t, std::string>> BatchLines(const std::string& content) {
  const TempFile file(content);
  ormelo::InputFile input(file.name());
  ormelo::BatchReader reader(input);
  std::vector<std::pair<size_t, std::string>> lines;
  for (ormelo::BatchLine line; reader.Next(line);) lines.emplace_back(line.number, line.text);
  return lines;
}

TEST(IoTest, BatchLines) {
  using Lines = std::vector<std::pair<size_t, std::string>>;
  // Comments and blank lines are skipped but still counted, so C is number 7. The line ",," is not
  // blank and is kept, the \r before a newline is dropped, and the last line needs no newline.
  EXPECT_EQ(BatchLines("# c\nA,B\r\n\n  \t\n,,\n   # x\r\nC"),
            (Lines{{2, "A,B"}, {5, ",,"}, {7, "C"}}));
  EXPECT_EQ(BatchLines(""), Lines{});
  // The literal is split because a hex escape takes in every hex digit that follows, and A would
  // otherwise join \xBF.
  EXPECT_EQ(BatchLines("\xEF\xBB\xBF"
                       "A,B\nC"),
            (Lines{{1, "A,B"}, {2, "C"}}));
  // The byte-order mark has to go before the test for '#', or the comment would be taken for a
  // line of fields.
  EXPECT_EQ(BatchLines("\xEF\xBB\xBF# c\nA,B"), (Lines{{2, "A,B"}}));
  EXPECT_EQ(BatchLines("\n\n"), Lines{});

  // Lines longer than a read are joined; past the cap the file is refused.
  const std::string longest(ormelo::kMaxBatchLineBytes, 'a');
  // A line of exactly kMaxBatchLineBytes is accepted, between others as here or alone and without
  // a newline as below.
  EXPECT_EQ(BatchLines("x\n" + longest + "\ny"), (Lines{{1, "x"}, {2, longest}, {3, "y"}}));
  EXPECT_EQ(BatchLines(longest), (Lines{{1, longest}}));
  const TempFile tooLong("x\n\n" + longest + "a\n");
  ormelo::InputFile input(tooLong.name());
  ormelo::BatchReader reader(input);
  ormelo::BatchLine line;
  ASSERT_TRUE(reader.Next(line));
  try {
    reader.Next(line);
    ADD_FAILURE() << "an over-long line was read";
  } catch (const ormelo::InputError& error) {
    EXPECT_EQ(std::string(error.what()), tooLong.name() + ":3: line longer than 64 KiB");
  }
}

#ifndef _WIN32
// A pipe or a device named as the output stays what it is: the content is
// written into it, where a rename would have put a plain file in its place.
TEST(IoTest, WriteWholeFileIntoAPipe) {
  namespace fs = std::filesystem;
  const fs::path pipe = ormelo::test::TempDirectory() / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // A reader first, so that the writer's open does not wait.
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ormelo::WriteWholeFile(pipe.string(), "module m;\n");
  char buffer[64] = {};
  // The ten bytes wait in the pipe after the writer has closed it, since the reader is still open.
  // Reading one less than the buffer holds leaves a zero at the end for the string made below.
  EXPECT_EQ(read(reader, buffer, sizeof buffer - 1), 10);
  close(reader);
  EXPECT_EQ(std::string(buffer), "module m;\n");
  // symlink_status looks at the path itself, so a link put in place of the pipe would not pass.
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
  fs::remove(pipe);
}

TEST(IoTest, WriteWholeFileThroughALink) {
  namespace fs = std::filesystem;
  const TempFile target("old");
  const fs::path link = ormelo::test::TempDirectory() / "link.v";
  fs::create_symlink(target.path(), link);
  ormelo::WriteWholeFile(link.string(), "new");
  // status would follow the link and report the file behind it; symlink_status shows whether the
  // link itself survived.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(ormelo::test::ReadFile(target.path()), "new");
  fs::remove(link);
}
// WriteWholeFile in a child process that is not root, so that permissions
// hold, and that may write at most fileSizeLimit bytes into a file. "" when
// it wrote, else its message.
std::string WriteAsUser(const std::string& path, const std::string& content,
                        rlim_t fileSizeLimit = RLIM_INFINITY) {
  // The child has its own memory, so the message can reach the parent only through this pipe.
  int channel[2];
  if (pipe(channel) != 0) return "(no pipe)";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string message;
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    // By default this signal ends the process, and the child would then be gone before it could
    // report the failure.
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG
    // The group is changed before the user, because a process that has given up root may no longer
    // change its group. A run that is not root skips both steps.
    if ((geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) ||
        setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      message = "(cannot set up the child)";
    } else {
      try {
        ormelo::WriteWholeFile(path, content);
      } catch (const std::exception& error) {
        message = error.what();
      }
    }
    const ssize_t wrote = write(channel[1], message.data(), message.size());
    // Leaves without the exit handlers and without flushing stdio buffers copied from the parent,
    // so the test run's own output is not written twice and the child never returns into the
    // tests.
    _exit(wrote == static_cast<ssize_t>(message.size()) ? 0 : 1);
  }
  // While the parent holds a write end open, the read below would never see the end of the data,
  // and the loop would hang.
  close(channel[1]);
  std::string message;
  char buffer[256];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
    message.append(buffer, static_cast<size_t>(got));
  close(channel[0]);
  int status = 0;
  // Waits only after the pipe has been drained, so a child with a long message cannot block on a
  // full pipe while the parent waits for it.
  waitpid(child, &status, 0);
  return message;
}

std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // A directory iterator gives its entries in no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

// A file that is replaced keeps what its owner set; one the user may not
// write is refused, and one only the folder refuses is written in place.
TEST(IoTest, WriteWholeFileKeepsPermissions) {
  namespace fs = std::filesystem;
  const fs::path folder = ormelo::test::TempDirectory() / "permissions";
  fs::create_directory(folder);
  // When the tests run as root, the child is another user and needs the right to create files
  // here; otherwise the folder itself would be the obstacle.
  fs::permissions(folder, fs::perms::all);
  const fs::path file = folder / "m.v";
  // The unnamed stream is closed at the end of the statement, so the content is in the file before
  // the next step.
  std::ofstream(file) << "old";

  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  ormelo::WriteWholeFile(file.string(), "new");
  EXPECT_EQ(ormelo::test::ReadFile(file), "new");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // Now nobody has write permission, while the folder is still open to all. A rename over the file
  // would succeed, so the refusal has to come from the file's own mode.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(WriteAsUser(file.string(), "other"),
            "cannot write '" + file.string() + "': Permission denied");
  EXPECT_EQ(ormelo::test::ReadFile(file), "new");

  // Root's folder is closed to the child already; the user's own is
  // closed to the user.
  fs::permissions(file, static_cast<fs::perms>(0666));
  fs::permissions(folder, static_cast<fs::perms>(geteuid() == 0 ? 0755 : 0555));
  EXPECT_EQ(WriteAsUser(file.string(), "in place"), "");
  EXPECT_EQ(ormelo::test::ReadFile(file), "in place");
  // Nothing but the file itself may remain, so no temporary file was left beside it.
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"m.v"});
  // The folder needs its write permission back before its content can be removed.
  fs::permissions(folder, fs::perms::all);
  fs::remove_all(folder);
}

// A write that fails takes its temporary file with it.
TEST(IoTest, WriteWholeFileLeavesNothingBehindOnFailure) {
  namespace fs = std::filesystem;
  const fs::path folder = ormelo::test::TempDirectory() / "full";
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::all);
  const fs::path file = folder / "m.v";
  std::ofstream(file) << "old";
  fs::permissions(file, fs::perms::all);
  // 4096 bytes against a limit of 100: the write must break off partway, although the permissions
  // allow it.
  const std::string message = WriteAsUser(file.string(), std::string(4096, 'x'), 100);
  // rfind from position 0 tests for a prefix. The reason after it is the system's own wording and
  // is not compared.
  EXPECT_EQ(message.rfind("cannot write '" + file.string() + "': ", 0), 0u) << message;
  // The old content survives, so the failed write must not have touched the file itself.
  EXPECT_EQ(ormelo::test::ReadFile(file), "old");
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"m.v"});
  fs::remove_all(folder);
}

TEST(IoTest, WriteWholeFileThroughADanglingLink) {
  namespace fs = std::filesystem;
  const fs::path folder = ormelo::test::TempDirectory() / "dangling";
  fs::create_directories(folder / "sub");
  // A relative target counts from the link's own folder, not from the working directory. Folder
  // sub exists but m.v does not, so the write has to create the file there and leave the link
  // alone.
  fs::create_symlink("sub/m.v", folder / "link.v");
  ormelo::WriteWholeFile((folder / "link.v").string(), "new");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "link.v")));
  EXPECT_EQ(ormelo::test::ReadFile(folder / "sub" / "m.v"), "new");
  fs::remove_all(folder);
}
#endif

// Code files of other tools: NOVA's .code lines among its PLA rows, or
// plain STATE BITS lines; a line of neither form names its line.
TEST(IoTest, CodeFiles) {
  struct Case {
    const char* content;
    std::vector<std::pair<std::string, std::string>> codes;
    const char* error;  // after "NAME:"
  };
  // In the second case "0-1 1010" has two words just like STATE BITS, yet it is a PLA row and must
  // not become a code. In the last case no single line is at fault, so the message has no line
  // number and a space follows the colon.
  const Case cases[] = {
      {"st0 00\n\nst1 01 # comment\n", {{"st0", "00"}, {"st1", "01"}}, nullptr},
      {".i 3\n.o 4\n.code st0 00\n0-1 1010\n.code st1 11\n.e\n",
       {{"st0", "00"}, {"st1", "11"}},
       nullptr},
      {"st0 00\nst1 0 1\n", {}, "2: expected 'STATE BITS'"},
      {".code st0\n", {}, "1: expected '.code STATE BITS'"},
      {"# nothing\n.i 2\n", {}, " no 'STATE BITS' or '.code STATE BITS' line"},
  };
  for (const Case& c : cases) {
    const ormelo::test::TempFile file(c.content);
    SCOPED_TRACE(c.content);
    // A null error marks a file that must be read; the other cases leave codes empty and are
    // judged by their message alone.
    if (c.error == nullptr) {
      std::vector<std::pair<std::string, std::string>> got;
      for (const ormelo::GivenCode& g : ormelo::ReadCodeFile(file.name()))
        got.emplace_back(g.state, g.bits);
      EXPECT_EQ(got, c.codes);
      continue;
    }
    try {
      ormelo::ReadCodeFile(file.name());
      // Reached only if the bad file was accepted. It records the failure without throwing, so the
      // remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const ormelo::InputError& e) {
      EXPECT_EQ(std::string(e.what()), file.name() + ":" + c.error);
    }
  }
}

}  // namespace
