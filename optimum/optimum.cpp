// Reference implementation: every injective code assignment, every equation
// minimised from scratch. Correct and slow; to be replaced by a fast one.
#include "optimum/optimum.h"

#include <algorithm>
#include <stdexcept>

#include "logic/minimize.h"

namespace ormelo {

Machine MachineFromTable(const int32_t table[2][10], int32_t nstates) {
  Machine m;
  m.nstates = nstates;
  for (int u = 0; u < 2; ++u)
    for (int s = 1; s <= kMaxMachineStates; ++s) m.next[u][s - 1] = table[u][s];
  return m;
}

namespace {

struct Fn {
  uint16_t on = 0;
  uint16_t care = 0;
};

std::vector<std::string> EquationsFor(const Machine& m, const std::array<uint8_t, 8>& code,
                                      FlipFlopKind kind) {
  std::vector<std::string> out;
  for (int j = 0; j < 3; ++j) {
    const int bit = 2 - j;  // x1 is the high bit
    Fn d, t, jj, kk;
    for (int s = 0; s < m.nstates; ++s) {
      for (int u = 0; u < 2; ++u) {
        const int32_t n = m.next[u][s];
        if (n < 1 || n > m.nstates) continue;
        const uint16_t p = static_cast<uint16_t>(1u << (u * 8 + code[s]));
        const bool now = (code[s] >> bit) & 1;
        const bool nxt = (code[n - 1] >> bit) & 1;
        d.care |= p;
        if (nxt) d.on |= p;
        t.care |= p;
        if (nxt != now) t.on |= p;
        if (!now) {
          jj.care |= p;
          if (nxt) jj.on |= p;
        } else {
          kk.care |= p;
          if (!nxt) kk.on |= p;
        }
      }
    }
    const std::string v = std::to_string(j + 1);
    auto add = [&](const char* name, Fn f) {
      out.push_back(std::string(name) + v + " = " +
                    MinimumSumOfProducts(f.on, static_cast<uint16_t>(~f.care)));
    };
    if (kind == FlipFlopKind::D) add("D", d);
    if (kind == FlipFlopKind::T) add("T", t);
    if (kind == FlipFlopKind::JK) {
      add("J", jj);
      add("K", kk);
    }
  }
  return out;
}

}  // namespace

std::optional<Optimum> FindOptimum(const Machine& m, const OptimumOptions& options) {
  if (m.nstates < 1 || m.nstates > kMaxMachineStates) return std::nullopt;
  if (options.resetState < 0 || options.resetState > m.nstates) return std::nullopt;
  std::array<uint8_t, 8> perm{0, 1, 2, 3, 4, 5, 6, 7};
  std::optional<Optimum> best;
  std::array<uint8_t, 8> last{};
  bool haveLast = false;
  do {
    std::array<uint8_t, 8> code{};
    for (int s = 0; s < m.nstates; ++s) code[s] = perm[s];
    if (haveLast && std::equal(code.begin(), code.begin() + m.nstates, last.begin())) continue;
    last = code;
    haveLast = true;
    if (options.resetState && code[options.resetState - 1] != 0) continue;
    Optimum o;
    o.kind = options.kind;
    o.codes = code;
    o.equations = EquationsFor(m, code, options.kind);
    for (const std::string& e : o.equations) {
      const auto size = SumOfProductsSize(std::string_view(e).substr(5));
      o.literals += size->literals;
      o.products += size->products;
    }
    if (!best || o.literals < best->literals ||
        (o.literals == best->literals && o.products < best->products)) {
      best = std::move(o);
    }
  } while (std::next_permutation(perm.begin(), perm.end()));
  if (m.outputCount != 0) throw std::logic_error("outputs are not handled yet");
  return best;
}

}  // namespace ormelo
