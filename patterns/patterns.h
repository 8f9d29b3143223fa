#pragma once

#include <cstdint>

namespace ormelo {

struct PatternRecord {
  int32_t cost;
  int32_t pattrn0;
  int32_t const0;
  int32_t pattrn1;
  int32_t const1;
  int32_t overlap;
};

inline constexpr int32_t kPatternCount = 60;

// Indexes 1..60 give the catalogue's records; every other index the default.
const PatternRecord& LookupPattern(int32_t index);
const PatternRecord& DefaultPattern();

}  // namespace ormelo
