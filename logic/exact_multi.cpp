// The exact shared cover of a few small functions: fewest rows, then
// fewest input literals. A row of a minimum can be taken to be a prime of
// the product of the functions it feeds, feeding every function it
// implies; those candidates are covered exactly like single primes.

#include <algorithm>
#include <bit>

#include "logic/scratch.h"
#include "logic/sop.h"
#include "logic/unate_cover.h"
#include "logic/word_primes.h"

namespace ormelo {

namespace {

uint64_t UsedBits(int32_t variables) {
  return variables >= 6 ? ~uint64_t{0} : (uint64_t{2} << ((1 << variables) - 1)) - 1;
}

constexpr uint64_t kHigh[6] = {0xAAAAAAAAAAAAAAAA, 0xCCCCCCCCCCCCCCCC, 0xF0F0F0F0F0F0F0F0,
                               0xFF00FF00FF00FF00, 0xFFFF0000FFFF0000, 0xFFFFFFFF00000000};

// The points of a cube: `low` in word `high` and in every word reached from
// it by the bits of `free`, nothing elsewhere.
struct CubeWords {
  uint64_t low = 0;
  size_t high = 0;
  size_t free = 0;

  CubeWords(const Cube& cube, int32_t variables) : low(UsedBits(variables)) {
    const uint64_t inWord = (uint64_t{1} << std::min(variables, 6)) - 1;
    for (uint64_t bits = cube.care & inWord; bits != 0; bits &= bits - 1) {
      const int32_t b = std::countr_zero(bits);
      low &= ((cube.value >> b) & 1) != 0 ? kHigh[b] : ~kHigh[b];
    }
    const size_t indexBits = TruthTable::Words(variables) - 1;
    high = static_cast<size_t>(cube.value >> 6) & indexBits;
    free = indexBits & ~(static_cast<size_t>(cube.care >> 6) & indexBits);
  }
  // Calls visit(word index) for each word of the cube until it returns false.
  template <typename Visit>
  bool All(Visit visit) const {
    size_t sub = 0;
    do {
      if (!visit(high | sub)) return false;
      sub = (sub - free) & free;
    } while (sub != 0);
    return true;
  }
};

// The points of the cube, as a truth table.
void CubeTable(const Cube& cube, int32_t variables, std::vector<uint64_t>& out) {
  out.assign(TruthTable::Words(variables), 0);
  const CubeWords w(cube, variables);
  w.All([&](size_t i) {
    out[i] = w.low;
    return true;
  });
}

void Paint(std::vector<uint64_t>& words, const std::vector<uint64_t>& cube, bool set) {
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = set ? (words[i] | cube[i]) : (words[i] & ~cube[i]);
}

// Per function, its cared on-points and where it may be 1: the tables of
// function j at j * words.
struct FunctionSets {
  size_t words = 0;
  std::vector<uint64_t> on, upper;
  const uint64_t* On(size_t j) const { return &on[j * words]; }
  const uint64_t* Upper(size_t j) const { return &upper[j * words]; }
};

// Working memory of ExactFromSets, kept from call to call.
struct SetsWork {
  ExactMinimiser primer;
  detail::WordPrimes wordPrimer;
  std::vector<Cube> primes;
  std::vector<PlaRow> candidates;
  TruthTable t;
  std::vector<uint64_t> product, setProduct, setOn;
  detail::UnateCover cover;
};

// The shared cover of m functions of n variables.

std::optional<PlaCover> ExactFromSets(int32_t n, int32_t m, const FunctionSets& sets,
                                      int64_t budget) {
  const size_t words = TruthTable::Words(n);
  const uint64_t used = UsedBits(n);

  // Candidate rows: for each set of functions, the primes of their product
  // that meet one of their on-sets, kept only where no other function
  // could be fed too (that row is a candidate of the larger set).
  const auto memory = detail::Scratch<SetsWork>();
  ExactMinimiser& primer = memory->primer;
  detail::WordPrimes& wordPrimer = memory->wordPrimer;
  std::vector<Cube>& primes = memory->primes;
  std::vector<PlaRow>& candidates = memory->candidates;
  TruthTable& t = memory->t;
  std::vector<uint64_t>& product = memory->product;
  std::vector<uint64_t>& setProduct = memory->setProduct;
  std::vector<uint64_t>& setOn = memory->setOn;
  candidates.clear();
  t.variables = n;
  t.on.assign(words, 0);
  t.care.assign(words, 0);
  product.assign(words, 0);
  int64_t spent = 0;
  // In one word, each set's product and on-points from those of the set
  // without its first function.
  if (words == 1) {
    setProduct.assign(size_t{1} << m, used);
    setOn.assign(size_t{1} << m, 0);
  }
  const uint32_t allSets = (uint32_t{1} << m) - 1;
  for (uint32_t set = 1; set <= allSets; ++set) {
    bool any = false;
    if (words == 1) {
      const uint32_t rest = set & (set - 1);
      const size_t first = static_cast<size_t>(std::countr_zero(set));
      setProduct[set] = setProduct[rest] & sets.Upper(first)[0];
      setOn[set] = setOn[rest] | sets.On(first)[0];
      product[0] = setProduct[set];
      const uint64_t meets = setOn[set] & product[0];
      t.on[0] = meets;
      t.care[0] = (meets | ~product[0]) & used;
      any = meets != 0;
    } else {
      std::fill(product.begin(), product.end(), used);
      for (size_t j = 0; j < static_cast<size_t>(m); ++j)
        if (((set >> j) & 1) != 0)
          for (size_t i = 0; i < words; ++i) product[i] &= sets.Upper(j)[i];
      for (size_t i = 0; i < words; ++i) {
        uint64_t meets = 0;
        for (size_t j = 0; j < static_cast<size_t>(m); ++j)
          if (((set >> j) & 1) != 0) meets |= sets.On(j)[i];
        meets &= product[i];
        t.on[i] = meets;
        t.care[i] = (meets | ~product[i]) & used;
        any = any || meets != 0;
      }
    }
    if (!any) {
      // No on-point: no primes, and one unit, as the prime generator counts.
      spent += 1;
      if (spent > budget) return std::nullopt;
      continue;
    }
    // One word: the same primes without the general walker's bookkeeping.
    if (words == 1) {
      int64_t work = 0;
      if (!wordPrimer.Find(n, product[0], t.on[0], budget - spent, primes, work))
        return std::nullopt;
      spent += work;
    } else {
      std::optional<std::vector<Cube>> found = primer.Primes(t, budget - spent);
      if (!found) return std::nullopt;
      primes = std::move(*found);
      spent += primer.LastWork();
    }
    spent += static_cast<int64_t>(primes.size() * words) / 16 + 1;
    PlaRow row;
    row.outputs.words[0] = set;  // m is at most kMaxExactMultiFunctions
    for (const Cube& c : primes) {
      const CubeWords cw(c, n);
      bool maximal = true;
      for (uint32_t others = allSets & ~set; others != 0 && maximal; others &= others - 1) {
        const uint64_t* u = sets.Upper(static_cast<size_t>(std::countr_zero(others)));
        maximal = !cw.All([&](size_t i) { return (cw.low & ~u[i]) == 0; });
      }
      if (!maximal) continue;
      row.input = c;
      candidates.push_back(row);
    }
    if (spent > budget) return std::nullopt;
  }

  // Rows of the covering problem: (function, on-point) pairs.
  const int32_t points = static_cast<int32_t>(words * 64);
  const int64_t columnWords = static_cast<int64_t>(m) * static_cast<int64_t>(words);
  if (budget != INT64_MAX &&
      static_cast<int64_t>(candidates.size()) * columnWords > detail::UnateCover::kMaxMatrixWords)
    return std::nullopt;
  detail::UnateCover& cover = memory->cover;
  cover.Reset(points * m, static_cast<int32_t>(candidates.size()));
  for (size_t c = 0; c < candidates.size(); ++c) {
    // Reset left the column empty: only the cube's words have points.
    const CubeWords cw(candidates[c].input, n);
    uint64_t* col = cover.Column(static_cast<int32_t>(c));
    for (uint64_t fed = candidates[c].outputs.words[0]; fed != 0; fed &= fed - 1) {
      const size_t j = static_cast<size_t>(std::countr_zero(fed));
      const uint64_t* o = sets.On(j);
      uint64_t* fn = col + j * words;
      cw.All([&](size_t i) {
        fn[i] = cw.low & o[i];
        return true;
      });
    }
    cover.SetWeight(static_cast<int32_t>(c),
                    (int64_t{1} << 24) + detail::Popcount(candidates[c].input.care));
  }
  uint64_t* required = cover.Required();
  for (size_t j = 0; j < static_cast<size_t>(m); ++j)
    for (size_t i = 0; i < words; ++i) required[j * words + i] = sets.On(j)[i];
  int64_t cost = 0;
  std::vector<int32_t> chosen;
  if (!cover.Solve(budget - spent, &cost, &chosen)) return std::nullopt;

  PlaCover out;
  out.variables = n;
  out.functions = m;
  for (const int32_t c : chosen) out.rows.push_back(candidates[static_cast<size_t>(c)]);
  std::sort(out.rows.begin(), out.rows.end());
  return out;
}

}  // namespace

std::optional<PlaCover> ExactMultiOutput(const MultiFunction& f, int64_t budget) {
  const int32_t n = f.variables;
  const int32_t m = static_cast<int32_t>(f.functions.size());
  if (n > kMaxExactMultiVariables || m > kMaxExactMultiFunctions) return std::nullopt;
  const size_t words = TruthTable::Words(n);
  const uint64_t used = UsedBits(n);
  std::vector<uint64_t> scratch;
  FunctionSets sets;
  sets.words = words;
  sets.on.resize(static_cast<size_t>(m) * words);
  sets.upper.resize(static_cast<size_t>(m) * words);
  std::vector<uint64_t> on(words), free(words);
  for (size_t j = 0; j < static_cast<size_t>(m); ++j) {
    std::fill(on.begin(), on.end(), 0);
    std::fill(free.begin(), free.end(), 0);
    for (const Cube& c : f.functions[j].on) {
      CubeTable(c, n, scratch);
      Paint(on, scratch, true);
    }
    for (const Cube& c : f.functions[j].dontCare) {
      CubeTable(c, n, scratch);
      Paint(free, scratch, true);
    }
    for (size_t i = 0; i < words; ++i) {
      sets.upper[j * words + i] = (on[i] | free[i]) & used;
      sets.on[j * words + i] = on[i] & ~free[i] & used;
    }
  }
  return ExactFromSets(n, m, sets, budget);
}

std::optional<PlaCover> ExactMultiOutput(const std::vector<TruthTable>& functions,
                                         int32_t variables, int64_t budget) {
  const int32_t n = variables;
  const int32_t m = static_cast<int32_t>(functions.size());
  if (n < 0 || n > kMaxExactMultiVariables || m > kMaxExactMultiFunctions) return std::nullopt;
  const size_t words = TruthTable::Words(n);
  const uint64_t used = UsedBits(n);
  FunctionSets sets;
  sets.words = words;
  sets.on.resize(static_cast<size_t>(m) * words);
  sets.upper.resize(static_cast<size_t>(m) * words);
  for (size_t j = 0; j < static_cast<size_t>(m); ++j) {
    const TruthTable& t = functions[j];
    if (t.variables != n || t.on.size() != words || t.care.size() != words) return std::nullopt;
    for (size_t i = 0; i < words; ++i) {
      sets.on[j * words + i] = t.on[i] & t.care[i] & used;
      sets.upper[j * words + i] = (t.on[i] | ~t.care[i]) & used;
    }
  }
  return ExactFromSets(n, m, sets, budget);
}

}  // namespace ormelo
