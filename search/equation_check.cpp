// The catalogue's text rules do not always describe the function they were
// checked for; what is stored must, so each text is evaluated against the
// machine and a wrong one is replaced by an exact minimum cover.
#include "search/equation_check.h"

#include <string_view>

#include "search/minimize.h"

namespace ormelo {

namespace {

int32_t Bit(int32_t bitword, int32_t slot) { return (bitword >> (slot - 1)) & 1; }

int32_t Code(const SearchState& ws, int32_t slot) {
  return Bit(ws.BitwordXassign1, slot) * 4 + Bit(ws.BitwordXassign2, slot) * 2 +
         Bit(ws.BitwordXassign3, slot);
}

}  // namespace

RequiredFunction RequiredD(const SearchState& ws, int32_t v) {
  const int32_t bitword = v == 1 ? ws.BitwordXassign1 : v == 2 ? ws.BitwordXassign2 : ws.BitwordXassign3;
  RequiredFunction f{0, 0};
  for (int32_t s = 1; s <= ws.nstates; ++s) {
    for (int32_t u = 0; u < 2; ++u) {
      const int32_t next = ws.TransitionTable[u][s];
      if (next < 1 || next > ws.nstates) continue;  // no transition: don't care
      const auto point = static_cast<uint16_t>(1u << (u * 8 + Code(ws, s)));
      f.care = static_cast<uint16_t>(f.care | point);
      if (Bit(bitword, next)) f.on = static_cast<uint16_t>(f.on | point);
    }
  }
  return f;
}

int32_t MendEquations(SearchState& ws) {
  static constexpr std::string_view kPrefix[4] = {"", "D1 = ", "D2 = ", "D3 = "};
  int32_t mended = 0;
  for (int32_t v = 1; v <= 3; ++v) {
    std::string& text = ws.EquationText[v];
    const RequiredFunction f = RequiredD(ws, v);
    std::string_view sum = text;
    const bool prefixed = sum.substr(0, kPrefix[v].size()) == kPrefix[v];
    if (prefixed) sum.remove_prefix(kPrefix[v].size());
    const std::optional<uint16_t> table = SumOfProductsTruthTable(sum);
    if (prefixed && table && ((*table ^ f.on) & f.care) == 0) continue;
    text = std::string(kPrefix[v]) +
           MinimumSumOfProducts(f.on, static_cast<uint16_t>(~f.care & 0xFFFF));
    mended |= 1 << v;
  }
  return mended;
}

}  // namespace ormelo
