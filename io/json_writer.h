#pragma once

#include <ostream>
#include <string_view>

#include "io/report.h"

namespace ormelo {

// A JSON string in plain ASCII: UTF-8 characters become \u escapes, and
// a byte that is not part of one is escaped on its own as U+0080..U+00FF,
// so the output stays valid JSON even for text that is not UTF-8.
void WriteJsonString(std::ostream& out, std::string_view text);

enum class JsonLayout {
  Spread,   // one solution and one trace line a line, for reading
  OneLine,  // the whole object on one line, for JSON Lines
};

// One object and its line end.
void WriteJson(std::ostream& out, const Report& report, JsonLayout layout);

}  // namespace ormelo
