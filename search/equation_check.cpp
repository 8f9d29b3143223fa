// The catalogue's text rules do not always describe the function they were
// checked for; what is stored must, so each text is evaluated against the
// machine and a wrong one is replaced by an exact minimum cover.
#include "search/equation_check.h"

#include <string_view>

#include "logic/equation.h"
#include "logic/minimize.h"
#include "search/search_work.h"
#include "text/text_forms.h"

namespace ormelo {

Function4 RequiredD(const SearchState& ws, int32_t x1, int32_t x2, int32_t x3, int32_t v) {
  const SearchWork& w = Work(ws);
  const int32_t bitword = v == 1 ? x1 : v == 2 ? x2 : x3;
  Function4 f{0, 0};
  for (int32_t s = 1; s <= w.nstates; ++s) {
    for (int32_t u = 0; u < 2; ++u) {
      const int32_t next = w.TransitionTable[u][s];
      if (next < 1 || next > w.nstates) continue;  // no transition: don't care
      const uint64_t point = FunctionPoint(static_cast<uint32_t>(u),
                                           static_cast<uint32_t>(StateCode(x1, x2, x3, s)), 3);
      const auto bit = static_cast<uint16_t>(1u << point);
      f.care = static_cast<uint16_t>(f.care | bit);
      if ((bitword >> (next - 1)) & 1) f.on = static_cast<uint16_t>(f.on | bit);
    }
  }
  return f;
}

namespace {

const std::string& CachedMinimum(MinimumCache& cache, const Function4& f) {
  const uint32_t key = static_cast<uint32_t>(f.care) << 16 | f.on;
  const uint32_t slot = (key * 2654435761u) >> 25;  // 7 bits: kSize entries
  uint32_t i = slot;
  for (uint32_t probe = 0; probe < MinimumCache::kSize; ++probe) {
    i = (slot + probe) % MinimumCache::kSize;
    if (!cache.Used[i]) break;
    if (cache.Key[i] == key) return cache.Text[i];
  }
  // A free slot, or when full the last one probed.
  cache.Used[i] = true;
  cache.Key[i] = key;
  cache.Text[i] = MinimumSumOfProducts(f.on, static_cast<uint16_t>(~f.care & 0xFFFF));
  return cache.Text[i];
}

}  // namespace

int32_t MendEquations(SearchState& ws) {
  SearchWork& w = Work(ws);
  static const std::vector<std::string> names = VariableNames(1, 3);
  int32_t mended = 0;
  for (int32_t v = 1; v <= 3; ++v) {
    std::string& text = w.EquationText[v];
    const std::string_view prefix = EquationPrefix(v);
    const Function4 f = RequiredD(ws, w.BitwordXassign1, w.BitwordXassign2, w.BitwordXassign3, v);
    const std::optional<Cover> cover =
        ParseSumOfProducts(std::string_view(text).substr(prefix.size()), names);
    if (cover && Implements(*cover, f)) continue;
    text = prefix;
    text += CachedMinimum(w.Minimums, f);
    mended |= 1 << v;
  }
  return mended;
}

}  // namespace ormelo
