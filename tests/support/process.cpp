/*
 * Runs child programs for the tests and collects what they print. RunProcess sends the child's
 * streams through temporary files, waits for it to end and only then reads them back, so no pipe
 * can fill up and block either side. RunTool is a thin layer over it that joins both outputs,
 * while FindTool and ToolsRequired let a test decide between running, skipping and failing.
 */
#include "tests/support/process.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/temp_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace ormelo::test {

#ifdef _WIN32
namespace {

// The quoting that the C runtime's argument splitting undoes: backslashes
// are literal unless they come before a quote.
void AppendQuoted(std::string& line, const std::string& arg) {
  // An empty argument needs the quotes too, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
    line += arg;
    return;
  }
  line += '"';
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Before a quote the run is doubled and one more backslash escapes the quote itself: one
    // backslash and a quote become three backslashes and a quote.
    if (c == '"')
      line.append(backslashes * 2 + 1, '\\');
    else
      line.append(backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  // A trailing run meets the closing quote added next, so it is doubled to stay literal.
  line.append(backslashes * 2, '\\');
  line += '"';
}

HANDLE OpenInherited(const std::string& path, bool write) {
  // TRUE makes the handle inheritable, without which the child could not use it as a standard
  // stream.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace
#endif

ProcessResult RunProcess(const ProcessRequest& request) {
  ProcessResult result;
  const TempFile in(request.input);
  const TempFile out;
  const TempFile err;
  const std::string inPath =
      request.stdinFrom.kind == Redirect::Path ? request.stdinFrom.path : in.name();
  const std::string outPath =
      request.stdoutTo.kind == Redirect::Path ? request.stdoutTo.path : out.name();

#ifdef _WIN32
  std::string line;
  AppendQuoted(line, request.program);
  for (const std::string& arg : request.args) {
    line += ' ';
    AppendQuoted(line, arg);
  }
  HANDLE handles[3] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};
  if (request.stdinFrom.kind != Redirect::Closed) handles[0] = OpenInherited(inPath, false);
  if (request.stdoutTo.kind != Redirect::Closed) handles[1] = OpenInherited(outPath, true);
  handles[2] = OpenInherited(err.name(), true);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = handles[0];
  startup.hStdOutput = handles[1];
  startup.hStdError = handles[2];
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(
      request.program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
      request.directory.empty() ? nullptr : request.directory.c_str(), &startup, &process);
  // The child has its own copies of the handles by now, or never started; either way these are no
  // longer needed.
  for (HANDLE h : handles) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  if (!started) return result;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(process.hProcess, &code)) result.exitCode = static_cast<int>(code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
#else
  // argv points into these strings, so store must not change once the pointers are taken.
  std::vector<std::string> store{request.program};
  store.insert(store.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv;
  for (std::string& arg : store) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (request.stdinFrom.kind == Redirect::Closed) {
    posix_spawn_file_actions_addclose(&actions, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  }
  if (request.stdoutTo.kind == Redirect::Closed) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else {
    // There is no O_CREAT, so the output file has to exist already, as the temporary one does.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_TRUNC, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, err.name().c_str(), O_WRONLY | O_TRUNC, 0);
  // File actions run in the order they were added, so relative stream paths are opened from the
  // parent's folder before the child changes to its own.
  if (!request.directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, request.directory.c_str());
  }
  pid_t pid = 0;
  const int rc =
      posix_spawn(&pid, request.program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return result;
  int status = 0;
  // A child ended by a signal keeps the default exit code of -1.
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
#endif

  if (request.stdoutTo.kind == Redirect::Captured) result.out = ReadFile(out.path());
  result.err = ReadFile(err.path());
  return result;
}

std::string FindTool(const std::string& name) {
#ifdef _WIN32
  (void)name;
  return {};
#else
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
#endif
}

bool ToolsRequired() {
#ifdef _WIN32
  return false;
#else
  const char* ci = std::getenv("CI");
  const char* require = std::getenv("ORMELO_REQUIRE_TOOLS");
  // Any non-empty CI value counts, while the other variable has to be exactly 1.
  return (ci && *ci) || (require && std::string(require) == "1");
#endif
}

ToolRun RunTool(const std::vector<std::string>& args, const std::string& dir) {
  ProcessRequest request;
  // args must hold at least the program.
  request.program = args[0];
  request.args.assign(args.begin() + 1, args.end());
  request.directory = dir;
  const ProcessResult ran = RunProcess(request);
  return {ran.exitCode, ran.out + ran.err};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  // A final line end adds no empty line: "a\nb\n" gives two lines.
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

}  // namespace ormelo::test
