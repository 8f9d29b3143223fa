/*
 * Rebuilds a catalogue solution as an EncodingResult, the form the writers take. The codes come
 * from the solution record and the D covers from parsing its stored equation texts. The output
 * covers are computed afresh under those codes, so the codes must be filled in first. cost and
 * plaTerms come last, as they are taken over both sets of covers.
 */
#include "io/encode.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "logic/equation.h"
#include "logic/minimize.h"
#include "text/text_forms.h"

namespace ormelo {

std::vector<Cover> CatalogueCovers(const SearchState& ws, int32_t index) {
  // One input and three code bits: the variables the stored texts are parsed over.
  static const std::vector<std::string> names = VariableNames(1, 3);
  std::vector<Cover> covers;
  for (int32_t v = 1; v <= 3; ++v) {
    const std::string_view text = ws.SolutionEquations[index][v - 1];
    const std::string_view prefix = EquationPrefix(v);
    std::optional<Cover> cover;
    if (text.starts_with(prefix)) cover = ParseSumOfProducts(text.substr(prefix.size()), names);
    if (!cover) throw std::logic_error("a stored equation is not a sum of products");
    covers.push_back(*std::move(cover));
  }
  return covers;
}

EncodingResult EncodeSolution(const Machine& machine, const SearchState& ws, int32_t index) {
  if (index < 0 || index >= ws.SolutionCount) throw std::out_of_range("no such solution");
  EncodingResult e;
  e.kind = FlipFlopKind::D;
  e.encoding.bits = 3;
  const SolutionRecord& solution = ws.Solutions[index];
  for (int32_t s = 0; s < machine.StateCount(); ++s) {
    // StateCode counts states from 1, codes from 0.
    e.encoding.codes.push_back(static_cast<uint32_t>(StateCode(solution, s + 1)));
  }
  e.nextState = CatalogueCovers(ws, index);
  for (int32_t k = 0; k < machine.outputCount; ++k) {
    // on and care hold one bit per point of input and code. A point stays out of care when no
    // state has its code or the output is unspecified there, which leaves the minimiser free.
    Function4 f{0, 0};
    for (uint32_t u = 0; u < 2; ++u) {
      for (int32_t s = 0; s < machine.StateCount(); ++s) {
        const Response r = ResponseAt(machine, s, u);
        if (!((r.outputCare >> k) & 1)) continue;
        const auto bit = static_cast<uint16_t>(
            1u << FunctionPoint(u, e.encoding.codes[static_cast<size_t>(s)], 3));
        f.care = static_cast<uint16_t>(f.care | bit);
        if ((r.outputValue >> k) & 1) f.on = static_cast<uint16_t>(f.on | bit);
      }
    }
    e.outputs.push_back(MinimumCover(f, CoverOrder::FewestProducts));
  }
  for (const std::vector<Cover>* covers : {&e.nextState, &e.outputs})
    for (const Cover& cover : *covers) e.cost += cover.Cost();
  e.proven = false;  // the catalogue's pick, not a search over every encoding
  e.plaTerms = DistinctProducts(e.nextState, e.outputs);
  return e;
}

}  // namespace ormelo
