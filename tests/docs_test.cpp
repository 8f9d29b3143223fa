// Runs the shell examples of README.md and CONTRIBUTING.md as a reader
// would, from a scratch folder laid out like the root of a clone with this
// build as its build/, and compares what they print with what the page
// shows. An example is a fenced `sh` block whose first line starts with
// "$ ": each "$ " line is a command (continued on the next line after a
// trailing `\` or `|`), the lines under it what it prints, standard error
// included. A line "..." stands for any lines left out, "..." inside a
// line for any text. A comment line just before the fence can ask for
// programs on PATH or files of the build, or leave the block out:
//   <!-- docs-test: needs yosys build/yosys/ormelo.so -->
//   <!-- docs-test: skip (why) -->
// A missing program skips the page's test, and fails it in CI; a missing
// file (a build without the plugin or the benchmarks) leaves the block out.
// The examples of one page run in order in one folder, so a later one may
// read what an earlier one wrote.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/temp_file.h"

namespace {

using ormelo::test::Lines;

struct Command {
  int line = 0;
  std::string text;
  std::vector<std::string> shown;  // what the page shows it prints
  int shownLine = 0;               // where that starts
};

struct Example {
  std::vector<Command> commands;
  std::vector<std::string> needs;
  bool skip = false;
};

struct Page {
  std::vector<Example> examples;
  std::vector<std::string> faults;  // "LINE: what is wrong with the markup"
};

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The block's lines without the fence's own indentation (list items
// indent their blocks).
std::vector<std::string> Unindented(const std::vector<std::string>& lines, size_t indent) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    size_t cut = 0;
    while (cut < indent && cut < l.size() && l[cut] == ' ') ++cut;
    std::string rest = l.substr(cut);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r')) rest.pop_back();
    out.push_back(rest);
  }
  return out;
}

void AddExample(Page& page, const std::vector<std::string>& block, int firstLine,
                const std::string& marker) {
  Example ex;
  if (!marker.empty()) {
    std::istringstream words(marker);
    std::string word;
    words >> word;
    if (word == "skip") {
      ex.skip = true;
    } else if (word == "needs") {
      while (words >> word) ex.needs.push_back(word);
    } else {
      page.faults.push_back(std::to_string(firstLine) + ": unknown docs-test marker '" + marker +
                            "'");
    }
  }
  for (size_t i = 0; i < block.size(); ++i) {
    if (StartsWith(block[i], "$ ")) {
      Command command{firstLine + static_cast<int>(i), block[i].substr(2), {}};
      while ((EndsWith(command.text, "\\") || EndsWith(command.text, "|")) && i + 1 < block.size())
        command.text += "\n" + block[++i];
      command.shownLine = firstLine + static_cast<int>(i) + 1;
      ex.commands.push_back(command);
    } else {
      ex.commands.back().shown.push_back(block[i]);
    }
  }
  page.examples.push_back(ex);
}

Page ReadPage(const std::string& text) {
  Page page;
  const std::vector<std::string> lines = Lines(text);
  std::string marker;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = Trimmed(lines[i]);
    const int number = static_cast<int>(i) + 1;
    if (StartsWith(line, "<!-- docs-test:")) {
      if (!EndsWith(line, "-->")) {
        page.faults.push_back(std::to_string(number) + ": a docs-test marker is one line");
        continue;
      }
      marker = Trimmed(line.substr(15, line.size() - 15 - 3));
      continue;
    }
    if (!StartsWith(line, "```")) {
      if (!line.empty() && !marker.empty()) {
        page.faults.push_back(std::to_string(number) +
                              ": text between a docs-test marker and its block");
        marker.clear();
      }
      continue;
    }
    const size_t indent = lines[i].find('`');
    const std::string language = Trimmed(line.substr(3));
    std::vector<std::string> block;
    size_t end = i + 1;
    while (end < lines.size() && Trimmed(lines[end]) != "```") block.push_back(lines[end++]);
    if (end == lines.size()) {
      page.faults.push_back(std::to_string(number) + ": the block is not closed");
      break;
    }
    block = Unindented(block, indent);
    const bool example = language == "sh" && !block.empty() && StartsWith(block[0], "$ ");
    if (example) {
      AddExample(page, block, number + 1, marker);
    } else if (language == "sh" && std::any_of(block.begin(), block.end(),
                                               [](const auto& l) { return StartsWith(l, "$ "); })) {
      page.faults.push_back(std::to_string(number) +
                            ": '$ ' lines in a block that does not start with one are not run");
    } else if (!marker.empty()) {
      page.faults.push_back(std::to_string(number) +
                            ": a docs-test marker before a block that is no example");
    }
    marker.clear();
    i = end;
  }
  return page;
}

// Whether the line matches the pattern line, "..." in it standing for any
// text.
bool LineMatches(const std::string& pattern, const std::string& line) {
  const size_t gap = pattern.find("...");
  if (gap == std::string::npos) return pattern == line;
  const std::string head = pattern.substr(0, gap);
  if (!StartsWith(line, head)) return false;
  const std::string rest = pattern.substr(gap + 3);
  for (size_t from = head.size(); from <= line.size(); ++from)
    if (LineMatches(rest, line.substr(from))) return true;
  return false;
}

// How far the printed lines follow the shown ones, a line of "..." alone
// (indented or not) standing for any number of lines: the number of shown
// lines matched before the first that could not be, or shown.size() + 1
// when all of them match all of the printed lines.
size_t Agreement(const std::vector<std::string>& shown, const std::vector<std::string>& got) {
  // reach[s][g]: the first s shown lines match the first g printed ones.
  std::vector<std::vector<char>> reach(shown.size() + 1, std::vector<char>(got.size() + 1, 0));
  reach[0][0] = 1;
  size_t agreed = 0;
  for (size_t s = 0; s < shown.size(); ++s) {
    const bool gap = Trimmed(shown[s]) == "...";
    bool any = false;
    for (size_t g = 0; g <= got.size(); ++g) {
      if (!reach[s][g] && !(gap && g > 0 && reach[s + 1][g - 1])) continue;
      if (gap) {
        reach[s + 1][g] = 1;
        any = true;
      } else if (reach[s][g] && g < got.size() && LineMatches(shown[s], got[g])) {
        reach[s + 1][g + 1] = 1;
        any = true;
      }
    }
    if (!any) return agreed;
    agreed = s + 1;
  }
  return reach[shown.size()][got.size()] ? shown.size() + 1 : shown.size();
}

bool Matches(const std::vector<std::string>& shown, const std::vector<std::string>& got) {
  return Agreement(shown, got) > shown.size();
}

// The lines as they are, so that they can be pasted into the page.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(Docs, DotsStandForWhatIsLeftOut) {
  struct Case {
    std::vector<std::string> shown, got;
    bool match;
  };
  const Case cases[] = {
      {{"a", "b"}, {"a", "b"}, true},
      {{"a", "b"}, {"a", "b", "c"}, false},
      {{"a", "b"}, {"a"}, false},
      {{"a", "..."}, {"a"}, true},
      {{"...", "c"}, {"a", "b", "c"}, true},
      {{"a", "...", "c", "...", "e"}, {"a", "b", "c", "c", "d", "e"}, true},
      {{"a", "...", "c"}, {"a", "b", "c", "d"}, false},
      {{"  a", "  ...", "  d"}, {"  a", "  b", "  c", "  d"}, true},
      {{"x ... z"}, {"x y z"}, true},
      {{"x ... z"}, {"x y"}, false},
      {{"{\"a\": 1, ..., \"b\": {...}}"}, {"{\"a\": 1, \"c\": 2, \"b\": {\"d\": 3}}"}, true},
      {{"No solution found ..."}, {"No solution found"}, false},
      {{}, {""}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Matches(c.shown, c.got), c.match) << Joined(c.shown) << "against\n" << Joined(c.got);
}

TEST(Docs, ReadsExamplesMarkersAndFaults) {
  const Page page = ReadPage(
      "Text.\n"
      "```sh\n"
      "bash scripts/run.sh\n"
      "```\n"
      "- item:\n"
      "\n"
      "  <!-- docs-test: needs yosys build/yosys/ormelo.so -->\n"
      "  ```sh\n"
      "  $ printf 'a\\n' |\n"
      "      cat\n"
      "  a\n"
      "  $ true\n"
      "  ```\n"
      "<!-- docs-test: skip (slow) -->\n"
      "```sh\n"
      "$ sleep 100\n"
      "```\n"
      "```\n"
      "$ not a shell block\n"
      "```\n"
      "```sh\n"
      "echo x\n"
      "$ echo y\n"
      "```\n"
      "<!-- docs-test: skip -->\n"
      "Text.\n"
      "<!-- docs-test: maybe -->\n"
      "```sh\n"
      "$ echo z\n"
      "```\n"
      "```sh\n"
      "$ open\n");
  ASSERT_EQ(page.examples.size(), 3u);
  const Example& first = page.examples[0];
  EXPECT_EQ(first.needs, (std::vector<std::string>{"yosys", "build/yosys/ormelo.so"}));
  EXPECT_FALSE(first.skip);
  ASSERT_EQ(first.commands.size(), 2u);
  EXPECT_EQ(first.commands[0].line, 9);
  EXPECT_EQ(first.commands[0].text, "printf 'a\\n' |\n    cat");
  EXPECT_EQ(first.commands[0].shown, (std::vector<std::string>{"a"}));
  EXPECT_EQ(first.commands[0].shownLine, 11);
  EXPECT_EQ(first.commands[1].text, "true");
  EXPECT_TRUE(first.commands[1].shown.empty());
  EXPECT_TRUE(page.examples[1].skip);
  EXPECT_EQ(page.examples[2].commands[0].text, "echo z");
  ASSERT_EQ(page.faults.size(), 4u);
  EXPECT_EQ(page.faults[0].substr(0, 3), "21:");  // '$ ' after the first line
  EXPECT_EQ(page.faults[1].substr(0, 3), "26:");  // a marker for no block
  EXPECT_EQ(page.faults[2].substr(0, 3), "29:");  // an unknown marker, at its block
  EXPECT_EQ(page.faults[3].substr(0, 3), "31:");  // not closed
}

// A scratch folder that looks like the root of a clone: every entry of the
// source tree but builds, and this build as build/.
std::filesystem::path ScratchRoot(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path root = ormelo::test::TempDirectory() / name;
  fs::create_directories(root);
  for (const fs::directory_entry& entry : fs::directory_iterator(ORMELO_SOURCE_DIR)) {
    const std::string entryName = entry.path().filename().string();
    if (entryName == ".git" || StartsWith(entryName, "build")) continue;
    fs::create_symlink(entry.path(), root / entryName);
  }
  fs::create_directory_symlink(ORMELO_BUILD_DIR, root / "build");
  return root;
}

class DocsPage : public testing::TestWithParam<const char*> {};

TEST_P(DocsPage, ExamplesPrintWhatThePageShows) {
  const std::string name = GetParam();
  const std::string text = ormelo::test::ReadFile(std::string(ORMELO_SOURCE_DIR) + "/" + name);
  ASSERT_FALSE(text.empty()) << name << " could not be read";
  const Page page = ReadPage(text);
  for (const std::string& fault : page.faults) ADD_FAILURE() << name << ":" << fault;

  const std::string root = ScratchRoot(name).string();
  std::vector<std::string> skipped;
  int ran = 0;
  for (const Example& ex : page.examples) {
    const std::string where = name + ":" + std::to_string(ex.commands.front().line);
    if (ex.skip) continue;
    std::string tools, files;
    for (const std::string& need : ex.needs) {
      if (need.find('/') != std::string::npos) {
        if (!std::filesystem::exists(root + "/" + need)) files += " " + need;
      } else if (ormelo::test::FindTool(need).empty()) {
        tools += " " + need;
      }
    }
    if (!tools.empty()) {
      if (ormelo::test::ToolsRequired())
        ADD_FAILURE() << where << ": the example needs" << tools << ", not found";
      skipped.push_back(where + " (needs" + tools + ")");
      continue;
    }
    if (!files.empty()) {
      std::cout << where << ": not run, this build does not make" << files << "\n";
      continue;
    }
    for (const Command& command : ex.commands) {
      const ormelo::test::ProcessResult r = ormelo::test::RunProcess(
          {"/bin/sh", {"-c", "exec 2>&1\n" + command.text}, "", {}, {}, root});
      std::vector<std::string> got = Lines(r.out);
      for (std::string& l : got)
        while (!l.empty() && (l.back() == ' ' || l.back() == '\r')) l.pop_back();
      ++ran;
      const size_t agreed = Agreement(command.shown, got);
      if (r.exitCode >= 0 && agreed > command.shown.size()) continue;
      std::string why;
      if (r.exitCode < 0)
        why = "it did not end normally";
      else if (agreed == command.shown.size())
        why = "it printed more after the last line shown";
      else
        why = "it did not print line " + std::to_string(command.shownLine + agreed) + ": " +
              Trimmed(command.shown[agreed]);
      ADD_FAILURE() << name << ":" << command.line << ": the example prints something else (" << why
                    << "); mend the page or the program.\n$ " << command.text
                    << "\n--- the page shows:\n"
                    << Joined(command.shown) << "--- it printed (exit status " << r.exitCode
                    << "):\n"
                    << Joined(got) << "--- end\n";
    }
  }
  std::cout << name << ": " << ran << " commands run\n";
  if (!skipped.empty() && !HasFailure()) {
    std::string list;
    for (const std::string& s : skipped) list += "\n  " + s;
    GTEST_SKIP() << "examples not run, their programs are missing:" << list;
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, DocsPage, testing::Values("README.md", "CONTRIBUTING.md"),
                         [](const testing::TestParamInfo<const char*>& page) {
                           const std::string file = page.param;
                           return file.substr(0, file.find('.'));
                         });

}  // namespace
