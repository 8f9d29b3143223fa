// Runs the ormelo-solve binary as a user or a script would.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "search/search_state.h"

extern char** environ;

namespace {

const char* const kExampleCells = "E,E,B,F,A,D,A,,C,E,D,B,F,G,A,";
const char* const kWorstCells = "D,D,D,D,A,D,,,F,D,A,B,A,B,,";

std::string DataPath(const std::string& name) { return std::string(ORMELO_TEST_DATA) + "/" + name; }

std::string Slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct RunResult {
  int exitCode = -1;  // -1: killed by a signal
  std::string out;
  std::string err;
};

class TempFile {
 public:
  explicit TempFile(const std::string& content = "") {
    char name[] = "/tmp/ormelo_cli_test_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    path_ = name;
    if (!content.empty() &&
        write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
      std::abort();
    }
    close(fd);
  }
  ~TempFile() { unlink(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

RunResult Solve(const std::vector<std::string>& args, const std::string& input = "") {
  TempFile in(input), out, err;
  std::vector<std::string> argStore{ORMELO_SOLVE};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.path().c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.path().c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.path().c_str(), O_WRONLY | O_TRUNC, 0);
  pid_t pid = 0;
  RunResult result;
  const int rc = posix_spawn(&pid, ORMELO_SOLVE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << ORMELO_SOLVE;
    return result;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = Slurp(out.path());
  result.err = Slurp(err.path());
  return result;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// A strict JSON reader: anything that is not plain JSON (raw control or
// non-ASCII bytes in strings, trailing text) is a parse failure.
struct Json {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> fields;
  std::vector<std::string> order;  // field names as written

  const Json& operator[](const std::string& key) const {
    static const Json missing;
    auto it = fields.find(key);
    return it == fields.end() ? missing : it->second;
  }
  const Json& operator[](size_t i) const { return items.at(i); }
  int Int() const { return static_cast<int>(number); }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& s) : s_(s) {}

  bool Parse(Json& value) {
    if (!Value(value)) return false;
    Blanks();
    return pos_ == s_.size();
  }

 private:
  void Blanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\t' ||
                                s_[pos_] == '\r')) {
      ++pos_;
    }
  }
  bool Eat(char c) {
    Blanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool Literal(const std::string& word) {
    if (s_.compare(pos_, word.size(), word) != 0) return false;
    pos_ += word.size();
    return true;
  }
  bool Str(std::string& out) {
    if (!Eat('"')) return false;
    while (pos_ < s_.size()) {
      const unsigned char c = static_cast<unsigned char>(s_[pos_++]);
      if (c == '"') return true;
      if (c < 0x20 || c >= 0x80) return false;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (pos_ >= s_.size()) return false;
      const char e = s_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          if (pos_ + 4 > s_.size()) return false;
          unsigned code = 0;
          for (int i = 0; i < 4; ++i) {
            const char h = s_[pos_++];
            code <<= 4;
            if (h >= '0' && h <= '9') code |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f') code |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') code |= static_cast<unsigned>(h - 'A' + 10);
            else return false;
          }
          out += code < 0x100 ? static_cast<char>(code) : '?';
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  bool Value(Json& v) {
    Blanks();
    if (pos_ >= s_.size()) return false;
    const char c = s_[pos_];
    if (c == '"') {
      v.kind = Json::String;
      return Str(v.text);
    }
    if (c == '{') {
      ++pos_;
      v.kind = Json::Object;
      if (Eat('}')) return true;
      do {
        std::string key;
        Blanks();
        if (!Str(key) || !Eat(':')) return false;
        if (v.fields.count(key)) return false;
        if (!Value(v.fields[key])) return false;
        v.order.push_back(key);
      } while (Eat(','));
      return Eat('}');
    }
    if (c == '[') {
      ++pos_;
      v.kind = Json::Array;
      if (Eat(']')) return true;
      do {
        v.items.emplace_back();
        if (!Value(v.items.back())) return false;
      } while (Eat(','));
      return Eat(']');
    }
    if (Literal("true") || Literal("false")) {
      v.kind = Json::Bool;
      return true;
    }
    if (Literal("null")) return true;
    const size_t start = pos_;
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    if (pos_ == start) return false;
    v.kind = Json::Number;
    v.number = std::stod(s_.substr(start, pos_ - start));
    return true;
  }

  const std::string& s_;
  size_t pos_ = 0;
};

Json ParseJson(const std::string& text) {
  Json value;
  EXPECT_TRUE(JsonReader(text).Parse(value)) << "not valid JSON:\n" << text;
  return value;
}

std::vector<int> Ints(const Json& array) {
  std::vector<int> out;
  for (const Json& item : array.items) out.push_back(item.Int());
  return out;
}

TEST(CliTest, ExampleTableJson) {
  const RunResult run = Solve({"--json", "--cells", kExampleCells});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const Json j = ParseJson(run.out);
  EXPECT_EQ(j["status"].text, "searched");
  EXPECT_EQ(j["message"].text, "5 solutions found");
  EXPECT_EQ(j["nstates"].Int(), 7);
  EXPECT_EQ(j["dccount"].Int(), 1);
  EXPECT_EQ(j["line_combos"].Int(), 57);
  EXPECT_EQ(j["triples"].Int(), 29260);
  EXPECT_EQ(j["trace"].kind, Json::Null);

  const Json& solutions = j["solutions"];
  ASSERT_EQ(solutions.items.size(), 5u);
  const std::vector<std::vector<int>> lines = {
      {8, 9, 36}, {43, 50, 51}, {43, 50, 54}, {43, 51, 55}, {43, 54, 55}};
  const std::vector<int> costs = {17, 21, 22, 22, 23};
  for (size_t i = 0; i < solutions.items.size(); ++i) {
    const Json& s = solutions[i];
    SCOPED_TRACE("solution " + std::to_string(i + 1));
    EXPECT_EQ(s["number"].Int(), static_cast<int>(i) + 1);
    EXPECT_EQ(Ints(s["lines"]), lines[i]);
    EXPECT_EQ(s["cost"].Int(), costs[i]);
    ASSERT_EQ(s["equations"].items.size(), 3u);
    const char* const prefixes[] = {"D1 = ", "D2 = ", "D3 = "};
    for (size_t e = 0; e < 3; ++e) {
      EXPECT_EQ(s["equations"][e].text.rfind(prefixes[e], 0), 0u);
    }
    // The codes are the bits of the three Bitwords; seven states, all distinct.
    const std::vector<int> x = Ints(s["x"]);
    ASSERT_EQ(x.size(), 3u);
    ASSERT_EQ(s["codes"].order, (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G"}));
    std::map<std::string, int> seen;
    for (int state = 1; state <= 7; ++state) {
      const std::string code = ormelo::CodeText(ormelo::StateCode(x[0], x[1], x[2], state));
      const std::string letter(1, static_cast<char>('A' + state - 1));
      EXPECT_EQ(s["codes"][letter].text, code) << letter;
      EXPECT_EQ(seen[code]++, 0) << "code " << code << " repeats";
    }
  }
  const Json& first = solutions[0];
  const std::map<std::string, std::string> codes = {{"A", "000"}, {"B", "100"}, {"C", "011"},
                                                    {"D", "111"}, {"E", "010"}, {"F", "101"},
                                                    {"G", "110"}};
  for (const auto& [letter, code] : codes) EXPECT_EQ(first["codes"][letter].text, code) << letter;
  EXPECT_EQ(first["equations"][0].text, "D1 = ux1'x2 + x3");
  EXPECT_EQ(first["equations"][1].text, "D2 = ux1'x3 + x2'");
}

TEST(CliTest, TextOutputOfExample) {
  const RunResult run = Solve({"--cells", kExampleCells});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 13u);
  EXPECT_EQ(lines[0], "5 solutions found");
  EXPECT_EQ(lines[2], "solution 1  cost 17  literals 13");
  EXPECT_EQ(lines[4], "  A      000");
  EXPECT_EQ(lines[10], "  G      110");
  EXPECT_EQ(lines[11], "  D1 = ux1'x2 + x3");
  EXPECT_EQ(lines[12], "  D2 = ux1'x3 + x2'");
  EXPECT_NE(run.out.find("solution 5  cost 23  literals 15\n"), std::string::npos);
  EXPECT_EQ(run.out.find("solution 6"), std::string::npos);
}

// Every way of giving the example machine must give byte-identical output.
TEST(CliTest, InputFormsAgree) {
  const std::string table = Slurp(DataPath("example.txt"));
  for (const std::string mode : {"--json", "--trace"}) {
    SCOPED_TRACE(mode);
    const RunResult reference = Solve({mode, "--cells", kExampleCells});
    ASSERT_EQ(reference.exitCode, 0);
    const std::vector<RunResult> others = {
        Solve({mode, DataPath("example.txt")}),
        Solve({mode, DataPath("example_messy.txt")}),
        Solve({mode, "-"}, table),
        Solve({"--cells=E,E,B,F,A,D,A,,C,E,D,B,F,G,A,", mode}),
    };
    for (size_t i = 0; i < others.size(); ++i) {
      EXPECT_EQ(others[i].exitCode, 0) << "form " << i << ": " << others[i].err;
      EXPECT_EQ(others[i].out, reference.out) << "form " << i;
    }
  }
}

TEST(CliTest, TraceIsTheTraceOnly) {
  const RunResult plain = Solve({"--trace", "--cells", kExampleCells});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const std::vector<std::string> lines = Lines(plain.out);
  ASSERT_FALSE(lines.empty());
  // The predecessor lines come first, one per state.
  EXPECT_EQ(lines[0], "A    E G  |   G");
  EXPECT_EQ(lines[2], "C     |   A");
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("<TEMPO>"));
  EXPECT_TRUE(has("last L:   57"));
  EXPECT_TRUE(has("Lcombos: 29260"));
  EXPECT_TRUE(has("*** SOLUTION FOUND (4) :"));
  EXPECT_FALSE(has("*** SOLUTION FOUND (5) :"));
  EXPECT_FALSE(has("5 solutions found"));

  const RunResult json = Solve({"--json", "--trace", "--cells", kExampleCells});
  ASSERT_EQ(json.exitCode, 0);
  const Json j = ParseJson(json.out);
  std::vector<std::string> traced;
  for (const Json& line : j["trace"].items) traced.push_back(line.text);
  EXPECT_EQ(traced, lines);
  EXPECT_EQ(j["solutions"].items.size(), 5u);
}

TEST(CliTest, WorstCaseKeepsTheLimits) {
  const RunResult run = Solve({"--json", DataPath("worst_case.txt")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Json j = ParseJson(run.out);
  EXPECT_EQ(j["nstates"].Int(), 6);
  EXPECT_EQ(j["dccount"].Int(), 2);
  EXPECT_EQ(j["line_combos"].Int(), 150);
  EXPECT_EQ(j["triples"].Int(), 163998);
  EXPECT_EQ(j["tried"].Int(), 9483);  // the 33rd solution ends the search there
  EXPECT_EQ(j["message"].text, "32 solutions found");
  ASSERT_EQ(j["solutions"].items.size(), 32u);
  EXPECT_EQ(j["solutions"][31]["number"].Int(), 32);
  EXPECT_EQ(j["solutions"][0]["codes"].order.size(), 6u);
}

// A search without a solution still ran: exit 0, not a refusal.
TEST(CliTest, NoSolutionIsNotAnError) {
  const std::string cells = "B,C,D,E,F,A,,,C,D,E,F,A,B,,";
  const RunResult text = Solve({"--cells", cells});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_EQ(text.out, "No solution found within current\n");
  const RunResult json = Solve({"--json", "--trace", "--cells", cells});
  EXPECT_EQ(json.exitCode, 0);
  const Json j = ParseJson(json.out);
  EXPECT_EQ(j["status"].text, "searched");
  EXPECT_EQ(j["nstates"].Int(), 6);
  EXPECT_GT(j["triples"].Int(), 0);
  EXPECT_TRUE(j["solutions"].items.empty());
  ASSERT_FALSE(j["trace"].items.empty());
  EXPECT_EQ(j["trace"].items.back().text, "No solution found within current pattern table limits");
}

TEST(CliTest, RefusedTables) {
  struct Case {
    std::string name;
    std::string cells;
    std::string status;
    std::string message;
    int nstates;
    std::string text;  // first line of the text output
  };
  const std::vector<Case> cases = {
      {"six and seven letters", "E,E,B,F,A,D,,,C,E,D,B,F,G,A,", "invalid",
       "Invalid transition table", 0, "Invalid transition table"},
      {"five states", "B,C,D,E,A,,,,C,D,E,A,B,,,", "too_few", "", 5, "state count must be >= 6"},
      {"all empty", ",,,,,,,,,,,,,,,", "empty", "", 0, "no cell holds a state letter"},
      {"no capital letter alone", "a, A,AB,1,\xC3\x89,\xff,-,e,,,,,,,,", "empty", "", 0,
       "no cell holds a state letter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult json = Solve({"--json", "--cells", c.cells});
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_EQ(json.err, "");
    const Json j = ParseJson(json.out);
    EXPECT_EQ(j["status"].text, c.status);
    EXPECT_EQ(j["message"].text, c.message);
    EXPECT_EQ(j["nstates"].Int(), c.nstates);
    EXPECT_EQ(j["dccount"].Int(), 0);
    EXPECT_EQ(j["line_combos"].Int(), 0);
    EXPECT_EQ(j["triples"].Int(), 0);
    EXPECT_EQ(j["tried"].Int(), 0);
    EXPECT_TRUE(j["solutions"].items.empty());

    const RunResult text = Solve({"--cells", c.cells});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.out, c.text + "\n");
  }
  EXPECT_EQ(Solve({DataPath("five_states.txt")}).exitCode, 1);
}

TEST(CliTest, UsageAndFileErrors) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string input;  // standard input
    std::string errorPart;
  };
  const std::vector<Case> cases = {
      {"15 fields", {"--cells", "E,E,B,F,A,D,A,,C,E,D,B,F,G,A"}, "", "got 15"},
      {"17 fields", {"--cells", "E,E,B,F,A,D,A,,C,E,D,B,F,G,A,,"}, "", "got 17"},
      {"one field", {"--cells", ""}, "", "got 1"},
      {"missing value", {"--cells"}, "", "needs a value"},
      {"missing file", {DataPath("no_such_table.txt")}, "", "cannot open"},
      {"a directory", {DataPath("")}, "", "cannot read"},
      {"endless input", {"/dev/zero"}, "", "larger than a table"},
      {"no table", {"--json"}, "", "no table"},
      {"two tables", {"--cells", kExampleCells, "-"}, "", "only one of"},
      {"unknown option", {"--jsn", "-"}, "", "unknown option"},
      {"two fields", {"-"}, "A E\n", "<stdin>:1: expected"},
      {"four fields", {"-"}, "# c\nA E C D\n", "<stdin>:2: expected"},
      {"state beyond H", {"-"}, "I A B\n", "state must be"},
      {"lower-case state", {"-"}, "a E C\n", "state must be"},
      {"state twice", {"-"}, "A E C\nA B B\n", "listed twice"},
      {"non-ASCII state", {"-"}, "\xC3\x84 A B\n", "'\\xC3\\x84'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = Solve(c.args, c.input);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
    for (unsigned char ch : run.err) EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F));
  }
  const RunResult help = Solve({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("usage: ormelo-solve", 0), 0u);
}

// Cell texts that are not state letters, whatever their bytes, count as
// empty cells: the machine below is the example with junk in row H.
TEST(CliTest, OddBytesInCellsCountAsEmpty) {
  const std::string reference = Solve({"--json", "--cells", kExampleCells}).out;
  const RunResult cells =
      Solve({"--json", "--cells", "E,E,B,F,A,D,A,\xC3\x89,C,E,D,B,F,G,A,\x01\"\\\x7f\xff"});
  EXPECT_EQ(cells.exitCode, 0);
  EXPECT_EQ(cells.out, reference);
  static const char junkRow[] = "H \xff\xfe\x00z \x1b[0m\n";
  const std::string table =
      Slurp(DataPath("example.txt")) + std::string(junkRow, sizeof junkRow - 1);
  const RunResult file = Solve({"--json", "-"}, table);
  EXPECT_EQ(file.exitCode, 0) << file.err;
  EXPECT_EQ(file.out, reference);
}

// Random tables mixing state letters, empty cells and junk bytes: the tool
// must always end normally, and its JSON must always parse.
TEST(CliTest, RandomTablesNeverCrash) {
  std::mt19937 random(20240611u);
  const std::vector<std::string> tokens = {"A", "B", "C", "D", "E", "F", "G", "H", "-", "-",
                                           "a", "\xff", "\xC3\x89", "\"", "\\", "AB", "#"};
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  for (int run = 0; run < 60; ++run) {
    std::string letters = "ABCDEFGH";
    std::shuffle(letters.begin(), letters.end(), random);
    std::string table;
    const size_t rows = pick(9);
    for (size_t r = 0; r < rows; ++r) {
      // Mostly valid rows, so that many runs reach the search.
      table += pick(12) ? std::string(1, letters[r]) : tokens[pick(tokens.size())];
      table += ' ' + tokens[pick(tokens.size())] + ' ' + tokens[pick(tokens.size())] + '\n';
    }
    SCOPED_TRACE(table);
    const RunResult result = Solve({"--json", "--trace", "-"}, table);
    ASSERT_TRUE(result.exitCode >= 0 && result.exitCode <= 2) << result.err;
    if (result.exitCode == 2) {
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(Lines(result.err).size(), 1u);
    } else {
      const Json j = ParseJson(result.out);
      EXPECT_EQ(j["status"].text == "searched", result.exitCode == 0);
    }
  }
}

}  // namespace

// ---- KISS2 machines and exports ----

TEST(CliTest, Kiss2NamesAreShownAndMapped) {
  const std::string path = DataPath("detector.kiss2");
  const RunResult text = Solve({path});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  const std::vector<std::string> lines = Lines(text.out);
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[1], "states  A = idle, B = s1, C = s11, D = s110, E = s1101, F = wait, G = done");
  EXPECT_EQ(lines[4], "  state  x1x2x3");
  EXPECT_EQ(lines[5].substr(0, 9), "  idle   ");
  EXPECT_EQ(lines[11].substr(0, 9), "  done   ");

  // --kiss2 reads standard input the same way.
  EXPECT_EQ(Solve({"--kiss2", "-"}, Slurp(path)).out, text.out);

  const RunResult json = Solve({"--json", path});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const Json j = ParseJson(json.out);
  EXPECT_EQ(j["nstates"].Int(), 7);
  EXPECT_EQ(j["states"].order, (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G"}));
  EXPECT_EQ(j["states"]["A"].text, "idle");
  EXPECT_EQ(j["states"]["G"].text, "done");
  EXPECT_EQ(ParseJson(Solve({"--json", "--cells", kExampleCells}).out)["states"].kind, Json::Null);
}

TEST(CliTest, Kiss2ResetTakesANameOrTheFilesState) {
  const std::string path = DataPath("odd_names.kiss2");  // .r end
  const RunResult fromFile = Solve({"--json", path, "--reset"});
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  const Json optimum = ParseJson(fromFile.out)["optimum"];
  EXPECT_EQ(optimum["codes"]["A"].text, "000");
  EXPECT_EQ(optimum["outputs"].kind, Json::Array);
  EXPECT_EQ(Solve({"--json", "--reset", path}).out, fromFile.out);

  const RunResult named = Solve({"--json", "--reset", "a;b", path});
  ASSERT_EQ(named.exitCode, 0) << named.err;
  EXPECT_EQ(ParseJson(named.out)["optimum"]["codes"]["C"].text, "000");
}

TEST(CliTest, Kiss2Refusals) {
  TempFile noReset("0 a b\n1 a c\n0 b d\n1 b e\n- c f\n- d a\n- e a\n- f a\n");
  TempFile conflict("0 a b\n1 a c\n0 a c\n");
  struct Case {
    std::vector<std::string> args;
    std::string errorPart;
  };
  const std::vector<Case> cases = {
      {{"--kiss2", conflict.path()}, conflict.path() + ":3: state 'a' with input 0 goes to 'c' here but to 'b' on line 1"},
      {{"--kiss2", noReset.path(), "--reset"}, "takes the .r state, and the machine has none"},
      {{"--kiss2", noReset.path(), "--reset", "g"}, "'g' is not a state of the machine"},
      {{"--cells", kExampleCells, "--reset"}, "--reset without a state name"},
      {{"--kiss2", "--cells", kExampleCells}, "--kiss2 reads a file"},
      {{"--kiss2", noReset.path(), "--export", "vhdl"}, "--export takes kiss2, blif or verilog"},
      {{"--kiss2", noReset.path(), "--export", "blif", "--solution", "33"}, "there is no solution 33"},
      {{"--kiss2", noReset.path(), "--export", "blif", "--solution", "0"}, "--solution takes"},
      {{"--kiss2", noReset.path(), "--export", "blif", "--solution", "2", "--optimum"}, "give one"},
      {{"--kiss2", noReset.path(), "--solution", "2"}, "--solution needs --export"},
      {{"--kiss2", noReset.path(), "--output", "x.v"}, "--output needs --export"},
      {{"--kiss2", noReset.path(), "--export", "blif", "--json"}, "give --output FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errorPart);
    const RunResult run = Solve(c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
  }
  // Too few states is refused as for a typed table.
  TempFile five("0 a b\n1 a c\n- b d\n- c e\n- d a\n- e a\n");
  const RunResult tooFew = Solve({"--kiss2", five.path(), "--json"});
  EXPECT_EQ(tooFew.exitCode, 1);
  EXPECT_EQ(ParseJson(tooFew.out)["status"].text, "too_few");
  EXPECT_EQ(ParseJson(tooFew.out)["nstates"].Int(), 5);
}

TEST(CliTest, ExportGoesToStandardOutputOrWholeToAFile) {
  const std::string path = DataPath("detector.kiss2");
  const RunResult verilog = Solve({path, "--export", "verilog", "--solution", "2"});
  ASSERT_EQ(verilog.exitCode, 0) << verilog.err;
  EXPECT_EQ(verilog.out.rfind("module detector (\n", 0), 0u) << verilog.out;
  EXPECT_NE(verilog.out.find("{x1, x2, x3} <= S_idle;"), std::string::npos);
  EXPECT_NE(Solve({path, "--export", "verilog"}).out, verilog.out);

  TempFile target("old content\n");
  const RunResult toFile = Solve({path, "--export", "blif", "--output", target.path()});
  ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
  EXPECT_EQ(toFile.out, Solve({path}).out);  // the results, as without --export
  EXPECT_EQ(Slurp(target.path()), Solve({path, "--export", "blif"}).out);

  // An export that fails leaves the file as it was and prints nothing.
  std::ofstream(target.path(), std::ios::binary) << "old content\n";
  const RunResult missing = Solve({path, "--export", "blif", "--solution", "30", "--output", target.path()});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(Slurp(target.path()), "old content\n");
  const RunResult noFolder = Solve({path, "--export", "blif", "--output", "/nonexistent/dir/x.blif"});
  EXPECT_EQ(noFolder.exitCode, 2);
  EXPECT_EQ(noFolder.out, "");
  EXPECT_NE(noFolder.err.find("cannot write '/nonexistent/dir/x.blif'"), std::string::npos) << noFolder.err;
}
