// The exact shared cover of a few small functions: fewest rows, then
// fewest input literals. A row of a minimum can be taken to be a prime of
// the product of the functions it feeds, feeding every function it
// implies; those candidates are covered exactly like single primes.

#include <algorithm>
#include <bit>

#include "logic/exact_multi.h"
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

// The variables t depends on (more than one word).
uint64_t Dependent(const TruthTable& t) {
  uint64_t kept = 0;
  const size_t words = t.on.size();
  for (int32_t v = 0; v < t.variables; ++v) {
    bool ignored = true;
    for (size_t i = 0; i < words && ignored; ++i) {
      if (v < 6) {
        const int32_t shift = 1 << v;
        ignored = ((t.on[i] & kHigh[v]) >> shift) == (t.on[i] & ~kHigh[v]) &&
                  ((t.care[i] & kHigh[v]) >> shift) == (t.care[i] & ~kHigh[v]);
      } else {
        const size_t other = i ^ (size_t{1} << (v - 6));
        ignored = t.on[i] == t.on[other] && t.care[i] == t.care[other];
      }
    }
    if (!ignored) kept |= uint64_t{1} << v;
  }
  return kept;
}

// The low bits of x spread over the bits of mask, in order.
uint64_t Deposit(uint64_t x, uint64_t mask) {
  uint64_t out = 0;
  for (; mask != 0 && x != 0; mask &= mask - 1, x >>= 1)
    if ((x & 1) != 0) out |= mask & (~mask + 1);
  return out;
}

// t on the k variables of kept, the others 0.
void Restrict(const TruthTable& t, uint64_t kept, int32_t k, TruthTable& out) {
  out.variables = k;
  out.on.assign(TruthTable::Words(k), 0);
  out.care.assign(TruthTable::Words(k), 0);
  uint64_t p = 0;  // the subsets of kept in increasing order, as q counts
  for (uint64_t q = 0; q < (uint64_t{1} << k); ++q) {
    const uint64_t bit = uint64_t{1} << (q & 63);
    if (((t.on[p >> 6] >> (p & 63)) & 1) != 0) out.on[q >> 6] |= bit;
    if (((t.care[p >> 6] >> (p & 63)) & 1) != 0) out.care[q >> 6] |= bit;
    p = ((p | ~kept) + 1) & kept;
  }
}

// Working memory of ExactFromSets, kept from call to call.
struct SetsWork {
  ExactMinimiser primer;
  detail::WordPrimes wordPrimer;
  std::vector<Cube> primes;
  std::vector<PlaRow> candidates;
  TruthTable t, reduced;
  std::vector<uint64_t> product, setProduct, setOn;
  detail::UnateCover cover;
  // Per (function, point) pair: a hash of the candidates covering it, their
  // number and its row of the covering problem.
  std::vector<uint64_t> hashA, hashB;
  std::vector<int32_t> count, rowOf, table, rowCount;
  std::vector<uint8_t> essential, done;
};

// Calls visit(j * points + point) for each (function, on-point) pair the
// row covers.
template <typename Visit>
void EachPair(const PlaRow& row, int32_t n, const FunctionSets& sets, Visit visit) {
  const CubeWords cw(row.input, n);
  for (uint64_t fed = row.outputs.words[0]; fed != 0; fed &= fed - 1) {
    const size_t j = static_cast<size_t>(std::countr_zero(fed));
    const uint64_t* o = sets.On(j);
    const size_t base = j * sets.words * 64;
    cw.All([&](size_t i) {
      for (uint64_t bits = cw.low & o[i]; bits != 0; bits &= bits - 1)
        visit(base + i * 64 + static_cast<size_t>(std::countr_zero(bits)));
      return true;
    });
  }
}

enum class Rows { Built, Collision, OverBudget };

// The covering problem with one row per set of candidates covering some
// pair, found from hashes of those sets rather than from a matrix of every
// pair, which on 16 variables and ten functions would not fit. Rows are
// numbered by their first pair. Equal hashes of different sets show as a
// pair covered by fewer candidates than its row; then nothing is built.
Rows GroupedRows(int32_t n, int32_t m, const FunctionSets& sets,
                 const std::vector<PlaRow>& candidates, int64_t budget, int64_t& spent,
                 SetsWork& work) {
  const size_t pairs = static_cast<size_t>(m) * sets.words * 64;
  work.hashA.assign(pairs, 0);
  work.hashB.assign(pairs, 0);
  work.count.assign(pairs, 0);
  work.rowOf.assign(pairs, -1);
  spent += static_cast<int64_t>(pairs) / 64 + 1;
  int64_t touched = 0;
  for (size_t c = 0; c < candidates.size(); ++c) {
    const uint64_t key = static_cast<uint64_t>(c) + 1;
    EachPair(candidates[c], n, sets, [&](size_t x) {
      work.hashA[x] = (std::rotl(work.hashA[x], 7) ^ key) * 0x9E3779B97F4A7C15u;
      work.hashB[x] = work.hashB[x] * 0xC2B2AE3D27D4EB4Fu + (key ^ 0x165667B19E3779F9u);
      ++work.count[x];
      work.rowOf[x] = static_cast<int32_t>(c);
      ++touched;
    });
    if (spent + touched / 64 > budget) return Rows::OverBudget;
  }
  spent += touched / 64;
  // A candidate alone on some pair is in every cover: the other pairs it
  // covers need no row. Its lone pairs keep rows, which force it.
  work.essential.assign(candidates.size(), 0);
  for (size_t x = 0; x < pairs; ++x)
    if (work.count[x] == 1) work.essential[static_cast<size_t>(work.rowOf[x])] = 1;
  work.done.assign(pairs, 0);
  for (size_t c = 0; c < candidates.size(); ++c)
    if (work.essential[c] != 0)
      EachPair(candidates[c], n, sets, [&](size_t x) { work.done[x] = work.count[x] > 1; });
  // Each pair to cover joins the row of the first pair with its hashes.
  size_t size = 1;
  while (size < 2 * pairs) size *= 2;
  work.table.assign(size, -1);
  int32_t rows = 0;
  for (size_t j = 0; j < static_cast<size_t>(m); ++j)
    for (size_t i = 0; i < sets.words; ++i)
      for (uint64_t bits = sets.On(j)[i]; bits != 0; bits &= bits - 1) {
        const size_t x = (j * sets.words + i) * 64 + static_cast<size_t>(std::countr_zero(bits));
        work.rowOf[x] = -1;
        if (work.done[x] != 0) continue;
        const uint64_t a = work.hashA[x], b = work.hashB[x];
        for (size_t at = static_cast<size_t>((a * 0x9E3779B97F4A7C15u) >> 40) & (size - 1);;
             at = (at + 1) & (size - 1)) {
          const int32_t o = work.table[at];
          if (o < 0) {
            work.table[at] = static_cast<int32_t>(x);
            work.rowOf[x] = rows++;
            break;
          }
          const size_t y = static_cast<size_t>(o);
          if (work.hashA[y] == a && work.hashB[y] == b) {
            work.rowOf[x] = work.rowOf[y];
            break;
          }
        }
      }
  spent += static_cast<int64_t>(size) / 256;
  if (spent > budget) return Rows::OverBudget;
  detail::UnateCover& cover = work.cover;
  const int32_t columns = static_cast<int32_t>(candidates.size());
  if (budget != INT64_MAX &&
      static_cast<int64_t>(columns) * ((rows + 63) / 64) > detail::UnateCover::kMaxMatrixWords)
    return Rows::OverBudget;
  cover.Reset(rows, columns);
  for (int32_t c = 0; c < columns; ++c) {
    uint64_t* col = cover.Column(c);
    EachPair(candidates[static_cast<size_t>(c)], n, sets, [&](size_t x) {
      const int32_t r = work.rowOf[x];
      if (r >= 0) col[r >> 6] |= uint64_t{1} << (r & 63);
    });
    cover.SetWeight(
        c, (int64_t{1} << 24) + detail::Popcount(candidates[static_cast<size_t>(c)].input.care));
  }
  spent += touched / 64;
  work.rowCount.assign(static_cast<size_t>(rows), 0);
  for (int32_t c = 0; c < columns; ++c) {
    const uint64_t* col = cover.Column(c);
    for (int32_t k = 0; k < cover.RowWords(); ++k)
      for (uint64_t bits = col[k]; bits != 0; bits &= bits - 1)
        ++work.rowCount[static_cast<size_t>(k * 64 + std::countr_zero(bits))];
  }
  for (size_t x = 0; x < pairs; ++x) {
    const int32_t r = work.rowOf[x];
    if (r >= 0 && work.count[x] != work.rowCount[static_cast<size_t>(r)]) return Rows::Collision;
  }
  uint64_t* required = cover.Required();
  for (int32_t r = 0; r < rows; ++r) required[r >> 6] |= uint64_t{1} << (r & 63);
  return Rows::Built;
}

bool EveryPair(int32_t n, int32_t m, const FunctionSets& sets,
               const std::vector<PlaRow>& candidates, int64_t budget, detail::UnateCover& cover);

// The shared cover of m functions of n variables.

std::optional<PlaCover> ExactFromSets(int32_t n, int32_t m, const FunctionSets& sets,
                                      int64_t budget, detail::ExactPath path) {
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
  TruthTable& reduced = memory->reduced;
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
    // A product inside another function's upper set gives only primes that
    // could feed that function too: the larger set has them all.
    bool implied = false;
    for (uint32_t others = allSets & ~set; others != 0 && !implied; others &= others - 1) {
      const uint64_t* u = sets.Upper(static_cast<size_t>(std::countr_zero(others)));
      implied = true;
      for (size_t i = 0; i < words && implied; ++i) implied = (product[i] & ~u[i]) == 0;
    }
    spent += static_cast<int64_t>(words) * m / 64 + 1;
    if (implied && path == detail::ExactPath::kShort) {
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
      // Every prime leaves free a variable the product and its on-points
      // ignore: the primes come from the function of the others, each
      // variable halving the walk.
      const uint64_t kept = path == detail::ExactPath::kShort ? Dependent(t) : UsedBits(n);
      const int32_t k = detail::Popcount(kept);
      const TruthTable* walked = &t;
      if (k < n) {
        Restrict(t, kept, k, reduced);
        walked = &reduced;
        spent += (int64_t{1} << k) / 64 + 1;
      }
      if (k <= 6) {
        const uint64_t within = UsedBits(k);
        int64_t work = 0;
        if (!wordPrimer.Find(k, (reduced.on[0] | ~reduced.care[0]) & within,
                             reduced.on[0] & reduced.care[0], budget - spent, primes, work))
          return std::nullopt;
        spent += work;
      } else {
        std::optional<std::vector<Cube>> found = primer.Primes(*walked, budget - spent);
        if (!found) return std::nullopt;
        primes = std::move(*found);
        spent += primer.LastWork();
      }
      if (k < n)
        for (Cube& c : primes) c = Cube{Deposit(c.value, kept), Deposit(c.care, kept)};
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

  detail::UnateCover& cover = memory->cover;
  Rows built = Rows::Collision;
  if (words > 1 && path == detail::ExactPath::kShort) {
    built = GroupedRows(n, m, sets, candidates, budget, spent, *memory);
    if (built == Rows::OverBudget) return std::nullopt;
  }
  if (built == Rows::Collision) {
    if (!EveryPair(n, m, sets, candidates, budget, cover)) return std::nullopt;
  }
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

// The covering problem with a row for each (function, on-point) pair.
bool EveryPair(int32_t n, int32_t m, const FunctionSets& sets,
               const std::vector<PlaRow>& candidates, int64_t budget, detail::UnateCover& cover) {
  const size_t words = sets.words;
  const int32_t points = static_cast<int32_t>(words * 64);
  const int64_t columnWords = static_cast<int64_t>(m) * static_cast<int64_t>(words);
  if (budget != INT64_MAX &&
      static_cast<int64_t>(candidates.size()) * columnWords > detail::UnateCover::kMaxMatrixWords)
    return false;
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
  return true;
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
  return ExactFromSets(n, m, sets, budget, detail::ExactPath::kShort);
}

std::optional<PlaCover> ExactMultiOutput(const std::vector<TruthTable>& functions,
                                         int32_t variables, int64_t budget) {
  return detail::ExactMultiOutputBy(functions, variables, budget, detail::ExactPath::kShort);
}

std::optional<PlaCover> detail::ExactMultiOutputBy(const std::vector<TruthTable>& functions,
                                                   int32_t variables, int64_t budget,
                                                   ExactPath path) {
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
  return ExactFromSets(n, m, sets, budget, path);
}

}  // namespace ormelo
