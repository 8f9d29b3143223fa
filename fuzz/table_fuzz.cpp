// A table file's text through the reader `ormelo-solve TABLE` uses. It
// either gives 16 cells or throws InputError with one short printable line.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "fuzz/checks.h"
#include "io/input_file.h"
#include "io/table_file.h"
#include "search/transition_table.h"

namespace {

// Room for the file name, the line number and two quotes cut short.
constexpr size_t kLongestMessage = 200;

void CheckMessage(const std::string& message) {
  if (message.empty()) ormelo::fuzz::Fail("empty error message");
  if (message.size() > kLongestMessage) ormelo::fuzz::Fail("error message too long", message);
  for (const char ch : message) {
    if (ch < 0x20 || ch >= 0x7F) ormelo::fuzz::Fail("error message is not one printable line", message);
  }
  if (message.rfind("fuzz.table:", 0) != 0) ormelo::fuzz::Fail("error message without its place", message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  ormelo::CellTexts cells;
  try {
    cells = ormelo::CellsFromTable(content, "fuzz.table");
  } catch (const ormelo::InputError& error) {
    CheckMessage(error.what());
    return 0;
  }
  // A cell is one token of a line: never a blank, a line end, a comment or
  // the empty-cell mark itself.
  for (const std::string& cell : cells) {
    if (cell == "-") ormelo::fuzz::Fail("'-' kept as a cell text");
    if (cell.find_first_of(" \t\n#") != std::string::npos) ormelo::fuzz::Fail("cell holds a separator", cell);
  }
  return 0;
}
