#pragma once

#include <ostream>

#include "io/report.h"

namespace ormelo {

// The text form: the status line, then per catalogue solution its number,
// cost figure and literal count, the codes and D1..D3 ("(rebuilt)" after an
// equation that is the exact minimum in place of the catalogue's text),
// then the optimum when asked for. A refused table gives one line; a batch
// result starts with "line N".
void WriteText(std::ostream& out, const Report& report);

}  // namespace ormelo
