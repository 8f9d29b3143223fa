#include "logic/cube_algebra.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "logic/stop.h"

namespace ormelo {

namespace {

// The cubes of f where variable bit `v` is `value`, without that literal.
std::vector<Cube> Cofactor(const std::vector<Cube>& f, uint64_t v, bool value) {
  std::vector<Cube> out;
  out.reserve(f.size());
  for (const Cube& c : f) {
    if ((c.care & v) == 0) {
      out.push_back(c);
    } else if (((c.value & v) != 0) == value) {
      out.push_back(Cube{c.value & ~v, c.care & ~v});
    }
  }
  return out;
}

std::vector<Cube> CofactorCube(const std::vector<Cube>& f, const Cube& p) {
  std::vector<Cube> out;
  out.reserve(f.size());
  for (const Cube& c : f)
    if (c.Overlaps(p)) out.push_back(Cube{c.value & ~p.care, c.care & ~p.care});
  return out;
}

// The variable to split on: the one in most cubes among those appearing
// in both polarities, else among all; the lowest bit on ties.
uint64_t SplitVariable(const std::vector<Cube>& f) {
  uint64_t pos = 0, neg = 0;
  for (const Cube& c : f) {
    pos |= c.value;
    neg |= c.care & ~c.value;
  }
  const uint64_t binate = pos & neg;
  const uint64_t pool = binate != 0 ? binate : (pos | neg);
  int32_t counts[64] = {};
  for (const Cube& c : f)
    for (uint64_t bits = c.care & pool; bits != 0; bits &= bits - 1)
      ++counts[std::countr_zero(bits)];
  int32_t best = -1;
  for (int32_t b = 0; b < 64; ++b)
    if (((pool >> b) & 1) != 0 && (best < 0 || counts[b] > counts[best])) best = b;
  return uint64_t{1} << best;
}

bool Taut(std::vector<Cube> f) {
  StopPoint();
  for (;;) {
    if (f.empty()) return false;
    uint64_t pos = 0, neg = 0;
    for (const Cube& c : f) {
      if (c.care == 0) return true;
      pos |= c.value;
      neg |= c.care & ~c.value;
    }
    // A variable of one polarity only: the cover is a tautology exactly
    // when the cubes without it are.
    const uint64_t unate = pos ^ neg;
    if (unate == 0) break;
    std::erase_if(f, [&](const Cube& c) { return (c.care & unate) != 0; });
  }
  double volume = 0;
  for (const Cube& c : f) volume += std::ldexp(1.0, -std::popcount(c.care));
  if (volume < 1.0 - 1e-9) return false;
  const uint64_t v = SplitVariable(f);
  return Taut(Cofactor(f, v, false)) && Taut(Cofactor(f, v, true));
}

std::vector<Cube> Comp(const std::vector<Cube>& f) {
  StopPoint();
  if (f.empty()) return {Cube{}};
  for (const Cube& c : f)
    if (c.care == 0) return {};
  if (f.size() == 1) {
    // Disjoint form of De Morgan: the first literal false, or it true and
    // the second false, and so on.
    std::vector<Cube> out;
    Cube prefix;
    for (uint64_t bits = f[0].care; bits != 0; bits &= bits - 1) {
      const uint64_t v = bits & (~bits + 1);
      out.push_back(Cube{prefix.value | (~f[0].value & v), prefix.care | v});
      prefix.care |= v;
      prefix.value |= f[0].value & v;
    }
    return out;
  }
  const uint64_t v = SplitVariable(f);
  std::vector<Cube> c0 = Comp(Cofactor(f, v, false));
  std::vector<Cube> c1 = Comp(Cofactor(f, v, true));
  // x'a + x b: where a is inside b, a needs no x' (and the other way).
  // Past a size the search for containing cubes costs more than the
  // larger result does.
  const bool lifting = c0.size() * c1.size() <= 4096;
  std::vector<Cube> out;
  out.reserve(c0.size() + c1.size());
  std::vector<char> same(c1.size(), 0);
  for (const Cube& a : c0) {
    bool lift = false;
    for (size_t j = 0; j < c1.size() && lifting; ++j)
      if (c1[j].Contains(a)) {
        lift = true;
        if (c1[j] == a) {
          same[j] = 1;
          break;
        }
      }
    out.push_back(lift ? a : Cube{a.value, a.care | v});
    // Results run to millions of cubes: the stop is asked here too.
    if ((out.size() & 1023) == 0) StopPoint();
  }
  for (size_t j = 0; j < c1.size(); ++j) {
    if (same[j] != 0) continue;
    const Cube& b = c1[j];
    bool lift = false;
    for (size_t i = 0; i < c0.size() && lifting && !lift; ++i) lift = c0[i].Contains(b);
    out.push_back(lift ? b : Cube{b.value | v, b.care | v});
    if ((out.size() & 1023) == 0) StopPoint();
  }
  return out;
}

std::optional<Cube> SupercubeOfComplement(const std::vector<Cube>& f) {
  StopPoint();
  if (f.empty()) return Cube{};
  for (const Cube& c : f)
    if (c.care == 0) return std::nullopt;
  if (f.size() == 1) {
    if (std::popcount(f[0].care) > 1) return Cube{};
    return Cube{~f[0].value & f[0].care, f[0].care};
  }
  const uint64_t v = SplitVariable(f);
  std::optional<Cube> a = SupercubeOfComplement(Cofactor(f, v, false));
  std::optional<Cube> b = SupercubeOfComplement(Cofactor(f, v, true));
  if (a) a = Cube{a->value, a->care | v};
  if (b) b = Cube{b->value | v, b->care | v};
  if (a && b) return Supercube(*a, *b);
  return a ? a : b;
}

}  // namespace

bool IsTautology(const std::vector<Cube>& cubes) { return Taut(cubes); }

bool CoversCube(const std::vector<Cube>& cubes, const Cube& cube) {
  return Taut(CofactorCube(cubes, cube));
}

std::vector<Cube> Complement(const std::vector<Cube>& cubes, int32_t variables) {
  (void)variables;  // variables outside every cube stay free
  return Comp(cubes);
}

std::optional<Cube> SupercubeOfRest(const std::vector<Cube>& cubes, const Cube& within) {
  std::optional<Cube> sc = SupercubeOfComplement(CofactorCube(cubes, within));
  if (!sc) return std::nullopt;
  return Cube{sc->value | within.value, sc->care | within.care};
}

}  // namespace ormelo
