// A table file's text through the reader `ormelo-solve TABLE` uses. It
// either gives 16 cells or throws InputError with one short printable line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/checks.h"
#include "io/input_file.h"
#include "io/table_file.h"
#include "search/transition_table.h"

namespace {

// Room for the file name, the line number and a quote cut short.
constexpr size_t kLongestMessage = 160;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  ormelo::CellTexts cells;
  try {
    cells = ormelo::CellsFromTable(content, "fuzz.table");
  } catch (const ormelo::InputError& error) {
    ormelo::fuzz::CheckErrorLine(error.what(), "fuzz.table", kLongestMessage);
    return 0;
  }
  // A cell is one token of a line: never a blank, a line end, a comment or
  // the empty-cell mark itself.
  for (const std::string& cell : cells) {
    if (cell == "-") ormelo::fuzz::Fail("'-' kept as a cell text");
    if (cell.find_first_of(" \t\n#") != std::string::npos)
      ormelo::fuzz::Fail("cell holds a separator", cell);
  }
  return 0;
}
