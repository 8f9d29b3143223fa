/*
 * Turns the lines of a state table into 16 text cells, the eight for input 0 before the eight for
 * input 1. The shape of a line and its state letter are checked here, while the next-state words
 * are passed on as they stand.
 */
#include "io/table_file.h"

#include <cstdint>

#include "io/input_file.h"
#include "io/lines.h"
#include "io/printable.h"

namespace ormelo {

CellTexts CellsFromTable(std::string_view content, std::string_view name) {
  CellTexts cells;
  bool seen[8] = {};
  CommentedLines lines(content);
  std::string_view line;
  while (lines.Next(line)) {
    // Lines are cut at '\n' alone and '\r' is not among the blanks below, so it would stick to the
    // last word.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto tokens = SplitBlanks(line, " \t");
    // Blank and comment lines are skipped but still counted, which keeps the numbers in messages
    // true to the file.
    if (tokens.empty()) continue;

    const std::string where = PrintableWhole(name) + ":" + std::to_string(lines.number()) + ": ";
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
      // For state 3 and input 1 this is cell 1 * 8 + 3 - 1 = 10.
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
