#include "io/table_file.h"

#include <cstdint>
#include <vector>

#include "io/input_file.h"
#include "io/printable.h"

namespace ormelo {
namespace {

std::vector<std::string_view> SplitBlanks(std::string_view line) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

}  // namespace

CellTexts CellsFromTable(std::string_view content, std::string_view name) {
  CellTexts cells;
  bool seen[8] = {};
  size_t lineNumber = 0;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(start, end - start);
    start = end + 1;
    ++lineNumber;

    if (const size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto tokens = SplitBlanks(line);
    if (tokens.empty()) continue;

    const std::string where = PrintableWhole(name) + ":" + std::to_string(lineNumber) + ": ";
    if (tokens.size() != 3) {
      throw InputError(where + "expected 'STATE NEXT0 NEXT1', got '" + Printable(line) + "'");
    }
    const int32_t state = LetterToState(tokens[0]);
    if (state == 0) {
      throw InputError(where + "state must be one of A..H, got '" + Printable(tokens[0]) + "'");
    }
    if (seen[state - 1]) {
      throw InputError(where + "state " + std::string(tokens[0]) + " is listed twice");
    }
    seen[state - 1] = true;
    for (int input = 0; input < 2; ++input) {
      const std::string_view next = tokens[static_cast<size_t>(input) + 1];
      cells[static_cast<size_t>(input * 8 + state - 1)] = next == "-" ? "" : std::string(next);
    }
  }
  return cells;
}

CellTexts ReadTableFile(const std::string& path) {
  InputFile file(path);
  const std::string content = ReadAll(file, kMaxTableBytes, "a table can be (1 MiB)");
  return CellsFromTable(content, file.name());
}

}  // namespace ormelo
