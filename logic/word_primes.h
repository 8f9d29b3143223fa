#pragma once

// Inside logic/: the primes of a function of up to six variables, whose
// truth table is one word, for the exact shared cover, which asks for the
// primes of many such functions. The list, its order and the work units
// are ExactMinimiser::Primes's, which walks the same sets of free variables
// in the same order; it only skips that walker's general bookkeeping.

#include <bit>
#include <cstdint>
#include <vector>

#include "logic/cube.h"

namespace ormelo::detail {

class WordPrimes {
 public:
  // The primes of the function that may be 1 on `allowed` and must be 1 on
  // `on` (within allowed) that contain an on-point, into out; false when
  // the work passes budget, as Primes gives nothing then. work receives the
  // units spent, as LastWork does.
  bool Find(int32_t variables, uint64_t allowed, uint64_t on, int64_t budget,
            std::vector<Cube>& out, int64_t& work) {
    n_ = variables;
    limit_ = budget;
    work_ = 0;
    out_ = &out;
    out.clear();
    const uint64_t used = n_ >= 6 ? ~uint64_t{0} : (uint64_t{2} << ((1 << n_) - 1)) - 1;
    on &= allowed & used;
    work = 0;
    if (on == 0) return true;
    Visit(allowed & used, on, 0, 0, used);
    work = work_;
    return work_ <= limit_;
  }

 private:
  // Points whose bit b is 0.
  static constexpr uint64_t kLow[6] = {0x5555555555555555, 0x3333333333333333, 0x0F0F0F0F0F0F0F0F,
                                       0x00FF00FF00FF00FF, 0x0000FFFF0000FFFF, 0x00000000FFFFFFFF};
  static uint64_t Swap(uint64_t x, int32_t b) {
    const int32_t s = 1 << b;
    return ((x & kLow[b]) << s) | ((x >> s) & kLow[b]);
  }

  // t: points whose cube with the variables of s free lies inside allowed;
  // e: those whose cube meets the on-set; canonical: the points with no
  // bit of s set, one per cube.
  void Visit(uint64_t t, uint64_t e, uint64_t s, int32_t next, uint64_t canonical) {
    ++work_;
    if (work_ > limit_) return;
    uint64_t p = t & e & canonical;
    for (int32_t b = 0; b < n_ && p != 0; ++b)
      if (((s >> b) & 1) == 0) p &= ~Swap(t, b);
    const uint64_t careMask = ((uint64_t{1} << n_) - 1) & ~s;
    for (; p != 0; p &= p - 1)
      out_->push_back(Cube{static_cast<uint64_t>(std::countr_zero(p)) & careMask, careMask});
    for (int32_t b = next; b < n_; ++b) {
      const uint64_t canonical2 = canonical & kLow[b];
      const uint64_t t2 = t & Swap(t, b);
      const uint64_t e2 = e | Swap(e, b);
      if ((t2 & e2 & canonical2) != 0) Visit(t2, e2, s | (uint64_t{1} << b), b + 1, canonical2);
      if (work_ > limit_) return;
    }
  }

  int32_t n_ = 0;
  int64_t limit_ = 0;
  int64_t work_ = 0;
  std::vector<Cube>* out_ = nullptr;
};

}  // namespace ormelo::detail
