/*
 * Builds sums, products and differences of cube lists and compares two lists as sets of points.
 * AND and difference form their cubes pair by pair, OR joins the lists, and the outcome goes
 * through SimplifySum before its size is held against the limit. The result is small but not a
 * minimum; equality is therefore decided by mutual covering, not by comparing lists.
 */
#include "logic/cube_sums.h"

#include <algorithm>
#include <bit>
#include <unordered_set>

#include "logic/cube_algebra.h"

namespace ormelo {

namespace {

struct CubeHash {
  size_t operator()(const Cube& c) const {
    return std::hash<uint64_t>()(c.value * 0x9E3779B97F4A7C15ull ^ c.care);
  }
};

// A product of more pairs than this is not tried, whatever it would shrink to.
constexpr size_t kPairsPerCube = 256;

}  // namespace

void SimplifySum(std::vector<Cube>& cubes) {
  // Merging first: x a + x' a is a, and the merged cube may swallow others.
  std::unordered_set<Cube, CubeHash> set(cubes.begin(), cubes.end());
  // A merged cube has one literal less and may find a new twin, so passes repeat: ab, ab', a'b,
  // a'b' become a, a' and then the constant 1. Each merge shrinks the set, which ends the loop.
  for (bool merged = true; merged;) {
    merged = false;
    // The pass walks a sorted copy because merging erases from the set, and because the set's own
    // order would make the result depend on hashing.
    std::vector<Cube> now(set.begin(), set.end());
    std::sort(now.begin(), now.end());
    for (const Cube& c : now) {
      // Already gone as the twin of an earlier cube in this pass.
      if (!set.count(c)) continue;
      for (uint64_t bits = c.care; bits != 0; bits &= bits - 1) {
        const uint64_t v = bits & (~bits + 1);
        const Cube twin{c.value ^ v, c.care};
        if (!set.count(twin)) continue;
        set.erase(c);
        set.erase(twin);
        set.insert(Cube{c.value & ~v, c.care & ~v});
        merged = true;
        break;
      }
    }
  }
  std::vector<Cube> all(set.begin(), set.end());
  // Fewest literals first: a cube can only lie inside one of no more.
  std::sort(all.begin(), all.end(), [](const Cube& a, const Cube& b) {
    const int pa = std::popcount(a.care), pb = std::popcount(b.care);
    return pa != pb ? pa < pb : a < b;
  });
  cubes.clear();
  for (const Cube& c : all) {
    bool inside = false;
    for (const Cube& k : cubes)
      if (k.Contains(c)) {
        inside = true;
        break;
      }
    if (!inside) cubes.push_back(c);
  }
}

std::optional<std::vector<Cube>> SumAnd(const std::vector<Cube>& a, const std::vector<Cube>& b,
                                        size_t limit) {
  // These shortcuts hand back an operand as it stands, neither simplified nor held against the
  // limit.
  if (a.empty() || b.empty()) return std::vector<Cube>{};
  if (a.size() == 1 && a[0].care == 0) return b;
  if (b.size() == 1 && b[0].care == 0) return a;
  if (a.size() * b.size() > limit * kPairsPerCube) return std::nullopt;
  std::vector<Cube> out;
  for (const Cube& x : a)
    for (const Cube& y : b)
      if (const auto c = Intersect(x, y)) out.push_back(*c);
  SimplifySum(out);
  if (out.size() > limit) return std::nullopt;
  return out;
}

std::optional<std::vector<Cube>> SumOr(const std::vector<Cube>& a, const std::vector<Cube>& b,
                                       size_t limit) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  std::vector<Cube> out = a;
  out.insert(out.end(), b.begin(), b.end());
  SimplifySum(out);
  if (out.size() > limit) return std::nullopt;
  return out;
}

std::optional<std::vector<Cube>> SumMinus(const std::vector<Cube>& a, const std::vector<Cube>& b,
                                          int32_t variables, size_t limit) {
  std::vector<Cube> out;
  for (const Cube& x : a) {
    // b seen from inside x, so that the complement is only x's.
    std::vector<Cube> near;
    // A y that contains x loses all its literals here, so its complement is empty and x adds
    // nothing.
    for (const Cube& y : b)
      if (x.Overlaps(y)) near.push_back(Cube{y.value & ~x.care, y.care & ~x.care});
    if (near.empty()) {
      out.push_back(x);
      continue;
    }
    SimplifySum(near);
    for (const Cube& r : Complement(near, variables)) {
      // Puts x's literals back: x = a and y = b leave near = {b}, complement {b'}, result ab'.
      out.push_back(Cube{(r.value & ~x.care) | x.value, r.care | x.care});
      if (out.size() > limit * kPairsPerCube) return std::nullopt;
    }
  }
  SimplifySum(out);
  if (out.size() > limit) return std::nullopt;
  return out;
}

bool SameSum(const std::vector<Cube>& a, const std::vector<Cube>& b) {
  for (const Cube& c : a)
    if (!CoversCube(b, c)) return false;
  for (const Cube& c : b)
    if (!CoversCube(a, c)) return false;
  return true;
}

}  // namespace ormelo
