/*
 * Takes a comma-separated list to cell texts, and the texts to a Machine, whose states count from
 * 0 where the letters count from 1.
 */
#include "io/cells.h"

#include <algorithm>

#include "text/text_forms.h"

namespace ormelo {

std::optional<CellTexts> CellsFromList(std::string_view list) {
  CellTexts cells;
  size_t field = 0;
  for (char ch : list) {
    if (ch != ',') {
      if (field < cells.size()) cells[field] += ch;
    } else if (++field == cells.size()) {
      // The 16th comma would open a 17th field.
      return std::nullopt;
    }
  }
  // Too few fields, the empty list among them.
  if (field + 1 != cells.size()) return std::nullopt;
  return cells;
}

std::string FieldCountError(std::string_view list) {
  const auto fields = std::count(list.begin(), list.end(), ',') + 1;
  return "needs 16 comma-separated fields, got " + std::to_string(fields);
}

Machine MachineFromCells(const CellTexts& cells) {
  int32_t n = 0;
  for (int32_t k = 0; k < 8; ++k) n += LetterToState(cells[static_cast<size_t>(k)]) > 0 ? 1 : 0;
  Machine m;
  for (int32_t s = 1; s <= n; ++s) m.stateNames.emplace_back(StateLetter(s));
  for (int32_t s = 0; s < n; ++s) {
    for (uint32_t u = 0; u < 2; ++u) {
      // u * 8 picks the half of the cells: input 1 of state C (s = 2) is cell 10.
      const int32_t next = LetterToState(cells[u * 8 + static_cast<size_t>(s)]);
      if (next < 1 || next > n) continue;
      m.transitions.push_back(Transition{InputCube{u, 1}, s, next - 1, 0, 0, 0});
    }
  }
  return m;
}

}  // namespace ormelo
