#pragma once

#include <string>
#include <vector>

namespace ormelo::test {

// Where a child's standard input or output comes from or goes to.
struct Redirect {
  enum Kind {
    Captured,  // input: the bytes in `input`; output: collected into the result
    Path,      // the file (or device) at `path`
    Closed,    // no stream at all
  };
  Kind kind = Captured;
  std::string path;

  static Redirect File(std::string p) { return {Path, std::move(p)}; }
  static Redirect None() { return {Closed, {}}; }
};

struct ProcessRequest {
  std::string program;
  std::vector<std::string> args;  // without the program
  std::string input;              // standard input when stdinFrom is Captured
  Redirect stdinFrom;
  Redirect stdoutTo;           // standard error is always captured
  std::string directory = {};  // where the program runs; empty: here
};

struct ProcessResult {
  int exitCode = -1;  // -1: the program could not start or did not end normally
  std::string out;
  std::string err;
};

// Runs the program to its end, with no shell in between.
ProcessResult RunProcess(const ProcessRequest& request);

// What a tool run by a test gave: its exit status and everything it
// printed, standard output then standard error.
struct ToolRun {
  int exitCode = -1;
  std::string output;
};

// Runs args[0] with the rest as its arguments, in the folder dir.
ToolRun RunTool(const std::vector<std::string>& args, const std::string& dir);

// The text's lines, without their line ends.
std::vector<std::string> Lines(const std::string& text);

// The full path of an executable found on PATH, or "" (always "" on
// Windows, where the tools the tests run are not installed).
std::string FindTool(const std::string& name);

// Whether a missing tool fails the test instead of skipping it: in CI, or
// with ORMELO_REQUIRE_TOOLS=1.
bool ToolsRequired();

}  // namespace ormelo::test
