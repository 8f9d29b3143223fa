#pragma once

#include <string>
#include <vector>

namespace ormelo {

// Where the diagnostic trace goes: the window's memo, the command-line tool
// and the tests each provide one.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void TraceLine(const std::string& line) = 0;
  // False for a sink that drops every line: the search then builds none.
  virtual bool Keeps() const { return true; }
};

class NullSink final : public LineSink {
 public:
  void TraceLine(const std::string&) override {}
  bool Keeps() const override { return false; }
};

class LineCollector final : public LineSink {
 public:
  void TraceLine(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

}  // namespace ormelo
