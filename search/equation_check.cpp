// The catalogue's text rules do not always describe the function they were
// checked for; what is stored must, so each text is evaluated against the
// machine and a wrong one is replaced by an exact minimum cover.
#include "search/equation_check.h"

#include <string_view>

#include "logic/minimize.h"
#include "text/text_forms.h"

namespace ormelo {

namespace {

int32_t Bit(int32_t bitword, int32_t slot) { return (bitword >> (slot - 1)) & 1; }

int32_t Code(const SearchState& ws, int32_t slot) {
  return Bit(ws.BitwordXassign1, slot) * 4 + Bit(ws.BitwordXassign2, slot) * 2 +
         Bit(ws.BitwordXassign3, slot);
}

}  // namespace

RequiredFunction RequiredD(const SearchState& ws, int32_t v) {
  const int32_t bitword = ws.BitwordXassign(v);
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
  int32_t mended = 0;
  for (int32_t v = 1; v <= 3; ++v) {
    std::string& text = ws.EquationText[v];
    const std::string_view prefix = EquationPrefix(v);
    const RequiredFunction f = RequiredD(ws, v);
    const std::optional<uint16_t> table =
        SumOfProductsTruthTable(std::string_view(text).substr(prefix.size()));
    if (table && ((*table ^ f.on) & f.care) == 0) continue;
    text = prefix;
    text += MinimumSumOfProducts(f.on, static_cast<uint16_t>(~f.care & 0xFFFF));
    mended |= 1 << v;
  }
  return mended;
}

}  // namespace ormelo
