#include "logic/minimize.h"

#include "logic/cover.h"
#include "logic/products.h"

namespace ormelo {
namespace {

using products::kTable;
using products::kWeight;

// One product's literals, in any order; a variable may repeat. Each one
// read is added to literals.
std::optional<uint16_t> ParseProduct(std::string_view text, int32_t& literals) {
  if (text.empty()) return std::nullopt;
  uint16_t cover = 0xFFFF;
  size_t i = 0;
  while (i < text.size()) {
    int v;
    if (text[i] == 'u') {
      v = 0;
      i += 1;
    } else if (text[i] == 'x' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '3') {
      v = text[i + 1] - '0';
      i += 2;
    } else {
      return std::nullopt;
    }
    const bool primed = i < text.size() && text[i] == '\'';
    if (primed) ++i;
    ++literals;
    cover = static_cast<uint16_t>(cover & kTable.points[(primed ? 80 - kWeight[v] : 80 - 2 * kWeight[v])]);
  }
  return cover;
}

// A sum's truth table; what it costs is added to size.
std::optional<uint16_t> ReadSum(std::string_view sum, SopCost& size) {
  if (sum.empty() || sum == "0") return uint16_t{0};
  if (sum == "1") {
    ++size.products;
    return uint16_t{0xFFFF};
  }
  uint16_t table = 0;
  constexpr std::string_view kPlus = " + ";
  while (true) {
    const size_t end = sum.find(kPlus);
    const auto product = ParseProduct(sum.substr(0, end), size.literals);
    if (!product) return std::nullopt;
    ++size.products;
    table = static_cast<uint16_t>(table | *product);
    if (end == std::string_view::npos) return table;
    sum.remove_prefix(end + kPlus.size());
  }
}

}  // namespace

std::string MinimumSumOfProducts(uint16_t on, uint16_t dontCare) {
  return MinimumCover(Function4{on, static_cast<uint16_t>(~dontCare)}, CoverOrder::FewestProducts).Text();
}

std::optional<uint16_t> SumOfProductsTruthTable(std::string_view sum) {
  SopCost unused;
  return ReadSum(sum, unused);
}

std::optional<SopSize> SumOfProductsSize(std::string_view sum) {
  SopCost size;
  if (!ReadSum(sum, size)) return std::nullopt;
  return size;
}

}  // namespace ormelo
