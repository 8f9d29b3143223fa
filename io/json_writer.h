#pragma once

#include <ostream>
#include <string_view>

#include "io/report.h"

namespace ormelo {

// A JSON string. Bytes >= 0x80 are escaped one by one, so the output stays
// valid JSON even for text that is not UTF-8.
void WriteJsonString(std::ostream& out, std::string_view text);

enum class JsonLayout {
  Spread,   // one solution and one trace line a line, for reading
  OneLine,  // the whole object on one line, for JSON Lines
};

// One object and its line end.
void WriteJson(std::ostream& out, const Report& report, JsonLayout layout);

}  // namespace ormelo
