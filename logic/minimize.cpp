#include "logic/minimize.h"

#include <algorithm>
#include <array>
#include <bit>

namespace ormelo {
namespace {

// A product is one of 81: each of u, x1, x2, x3 appears plain (0), primed (1)
// or not at all (2). Its index 27*k(u) + 9*k(x1) + 3*k(x2) + k(x3) is the
// product order used both for the tie-break and for writing the sum.
constexpr int kProducts = 81;
constexpr int kWeight[4] = {27, 9, 3, 1};  // u, x1, x2, x3
constexpr int kPointBit[4] = {8, 4, 2, 1};
constexpr const char* kLiteral[4][2] = {{"u", "u'"}, {"x1", "x1'"}, {"x2", "x2'"}, {"x3", "x3'"}};

struct ProductTable {
  std::array<uint16_t, kProducts> cover{};
  std::array<uint8_t, kProducts> literals{};
};

constexpr int Kind(int product, int var) { return product / kWeight[var] % 3; }

constexpr ProductTable MakeProductTable() {
  ProductTable t;
  for (int q = 0; q < kProducts; ++q) {
    int lits = 0;
    for (int v = 0; v < 4; ++v) lits += Kind(q, v) != 2 ? 1 : 0;
    t.literals[q] = static_cast<uint8_t>(lits);
    uint16_t cover = 0;
    for (int p = 0; p < 16; ++p) {
      bool in = true;
      for (int v = 0; v < 4; ++v) {
        const int k = Kind(q, v);
        const bool set = (p & kPointBit[v]) != 0;
        if ((k == 0 && !set) || (k == 1 && set)) in = false;
      }
      if (in) cover = static_cast<uint16_t>(cover | (1u << p));
    }
    t.cover[q] = cover;
  }
  return t;
}

constexpr ProductTable kTable = MakeProductTable();

struct Cost {
  int products;
  int literals;
  friend constexpr auto operator<=>(const Cost&, const Cost&) = default;
};

// Branch and bound over the prime implicants. Every cover of least cost
// consists of primes (a non-prime product could drop a literal), so
// restricting to primes loses no candidate for the tie-break either.
class CoverSearch {
 public:
  CoverSearch(uint16_t onCare, uint16_t allowed) : onCare_(onCare) {
    for (int q = 0; q < kProducts; ++q) {
      const uint16_t c = kTable.cover[q];
      if ((c & ~allowed) != 0 || (c & onCare) == 0) continue;
      bool prime = true;
      for (int v = 0; v < 4 && prime; ++v) {
        const int k = Kind(q, v);
        if (k == 2) continue;
        const int wider = q + (2 - k) * kWeight[v];
        if ((kTable.cover[wider] & ~allowed) == 0) prime = false;
      }
      if (prime) primes_[primeCount_++] = static_cast<uint8_t>(q);
    }
    // A function of four variables has at most 32 primes, so 64 bits hold
    // any set of them.
    for (int i = 0; i < primeCount_; ++i) {
      const uint16_t c = static_cast<uint16_t>(kTable.cover[primes_[i]] & onCare);
      for (int p = 0; p < 16; ++p)
        if ((c >> p) & 1u) pointPrimes_[p] |= uint64_t{1} << i;
    }
  }

  void Run() { Visit(onCare_, Cost{0, 0}); }

  std::string Text() const {
    if (bestCount_ == 0) return "0";
    std::string out;
    for (int i = 0; i < bestCount_; ++i) {
      if (i > 0) out += " + ";
      const int q = primes_[best_[i]];
      for (int v = 0; v < 4; ++v) {
        const int k = Kind(q, v);
        if (k != 2) out += kLiteral[v][k];
      }
    }
    return out;
  }

 private:
  // No prime covers two of the points picked, so each needs its own product.
  Cost LowerBound(uint16_t uncovered) const {
    Cost bound{0, 0};
    while (uncovered != 0) {
      const int p = std::countr_zero(uncovered);
      uint64_t ps = pointPrimes_[p];
      uint16_t reach = 0;
      int fewest = 4;
      while (ps != 0) {
        const int i = std::countr_zero(ps);
        ps &= ps - 1;
        reach = static_cast<uint16_t>(reach | kTable.cover[primes_[i]]);
        fewest = std::min(fewest, static_cast<int>(kTable.literals[primes_[i]]));
      }
      bound.products += 1;
      bound.literals += fewest;
      uncovered = static_cast<uint16_t>(uncovered & ~reach);
    }
    return bound;
  }

  void Visit(uint16_t uncovered, Cost cost) {
    if (uncovered == 0) {
      Consider(cost);
      return;
    }
    const Cost lb = LowerBound(uncovered);
    if (bestCount_ >= 0 && Cost{cost.products + lb.products, cost.literals + lb.literals} > bestCost_) {
      return;
    }
    int point = -1;
    int choices = 65;
    for (uint16_t rest = uncovered; rest != 0; rest = static_cast<uint16_t>(rest & (rest - 1))) {
      const int p = std::countr_zero(rest);
      const int n = std::popcount(pointPrimes_[p]);
      if (n < choices) {
        choices = n;
        point = p;
      }
    }
    for (uint64_t ps = pointPrimes_[point]; ps != 0; ps &= ps - 1) {
      const int i = std::countr_zero(ps);
      const int q = primes_[i];
      chosen_[chosenCount_++] = static_cast<uint8_t>(i);
      Visit(static_cast<uint16_t>(uncovered & ~kTable.cover[q]),
            Cost{cost.products + 1, cost.literals + kTable.literals[q]});
      --chosenCount_;
    }
  }

  void Consider(Cost cost) {
    std::array<uint8_t, 16> sorted = chosen_;
    std::sort(sorted.begin(), sorted.begin() + chosenCount_);
    if (bestCount_ >= 0) {
      if (cost > bestCost_) return;
      if (cost == bestCost_ && !std::lexicographical_compare(sorted.begin(), sorted.begin() + chosenCount_,
                                                        best_.begin(), best_.begin() + bestCount_)) {
        return;
      }
    }
    bestCost_ = cost;
    best_ = sorted;
    bestCount_ = chosenCount_;
  }

  uint16_t onCare_;
  std::array<uint8_t, 32> primes_{};  // product indices, ascending
  int primeCount_ = 0;
  std::array<uint64_t, 16> pointPrimes_{};  // per on-set point: primes covering it
  std::array<uint8_t, 16> chosen_{};
  int chosenCount_ = 0;
  std::array<uint8_t, 16> best_{};  // prime positions, ascending
  int bestCount_ = -1;
  Cost bestCost_{0, 0};
};

// One product's literals, in any order; a variable may repeat.
std::optional<uint16_t> ParseProduct(std::string_view text) {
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
    cover = static_cast<uint16_t>(cover & kTable.cover[(primed ? 80 - kWeight[v] : 80 - 2 * kWeight[v])]);
  }
  return cover;
}

}  // namespace

std::string MinimumSumOfProducts(uint16_t on, uint16_t dontCare) {
  const uint16_t onCare = static_cast<uint16_t>(on & ~dontCare);
  const uint16_t allowed = static_cast<uint16_t>(on | dontCare);
  if (onCare == 0) return "0";
  if (allowed == 0xFFFF) return "1";
  CoverSearch search(onCare, allowed);
  search.Run();
  return search.Text();
}

std::optional<uint16_t> SumOfProductsTruthTable(std::string_view sum) {
  if (sum.empty() || sum == "0") return uint16_t{0};
  if (sum == "1") return uint16_t{0xFFFF};
  uint16_t table = 0;
  constexpr std::string_view kPlus = " + ";
  while (true) {
    const size_t end = sum.find(kPlus);
    const auto product = ParseProduct(sum.substr(0, end));
    if (!product) return std::nullopt;
    table = static_cast<uint16_t>(table | *product);
    if (end == std::string_view::npos) return table;
    sum.remove_prefix(end + kPlus.size());
  }
}

std::optional<SopSize> SumOfProductsSize(std::string_view sum) {
  if (!SumOfProductsTruthTable(sum)) return std::nullopt;
  SopSize size;
  if (sum.empty() || sum == "0" || sum == "1") return size;
  size.products = 1;
  for (size_t i = 0; i < sum.size(); ++i) {
    if (sum[i] == 'u' || sum[i] == 'x') ++size.literals;
    if (sum[i] == '+') ++size.products;
  }
  return size;
}

}  // namespace ormelo
