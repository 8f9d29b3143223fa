// Every stored solution, on random machines, must be a working circuit: eight
// distinct codes and D equations that give the right next state wherever the
// machine defines one. The equations are read here with a parser of this
// file's own, so a fault shared by the search and its helpers still shows.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "search/search.h"
#include "text/line_sink.h"
#include "text/trace.h"

namespace {

// Value of a sum of products such as "ux1'x2 + x3" at u, x1, x2, x3;
// nullopt when the text is not one.
std::optional<bool> Evaluate(std::string_view sum, const std::array<int, 4>& value) {
  if (sum == "0") return false;
  if (sum == "1") return true;
  if (sum.empty()) return std::nullopt;
  bool result = false;
  size_t pos = 0;
  while (true) {
    bool product = true;
    bool any = false;
    while (pos < sum.size() && sum[pos] != ' ') {
      int var;
      if (sum[pos] == 'u') {
        var = 0;
        pos += 1;
      } else if (sum[pos] == 'x' && pos + 1 < sum.size() && sum[pos + 1] >= '1' &&
                 sum[pos + 1] <= '3') {
        var = sum[pos + 1] - '0';
        pos += 2;
      } else {
        return std::nullopt;
      }
      int want = 1;
      if (pos < sum.size() && sum[pos] == '\'') {
        want = 0;
        ++pos;
      }
      if (value[static_cast<size_t>(var)] != want) product = false;
      any = true;
    }
    if (!any) return std::nullopt;
    result = result || product;
    if (pos == sum.size()) return result;
    if (sum.substr(pos, 3) != " + ") return std::nullopt;
    pos += 3;
  }
}

struct Machine {
  ormelo::CellTexts cells;
  int states = 0;
  int next[2][9] = {};  // 0: no next state
};

// A machine whose two columns name the same number of letters. For fewer
// than eight states some cells of rows 1..n stay empty while the same number
// of letters go to the rows above n, where they count but take no part; any
// letter may name a state beyond n.
Machine RandomMachine(std::mt19937& rng, int states) {
  Machine m;
  m.states = states;
  const int spare = 8 - states;
  const int moved = spare == 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(spare + 1));
  for (int u = 0; u < 2; ++u) {
    std::array<bool, 9> filled{};
    for (int s = 1; s <= states; ++s) filled[static_cast<size_t>(s)] = true;
    for (int k = 0; k < moved; ++k) {
      int s;
      do s = 1 + static_cast<int>(rng() % static_cast<unsigned>(states));
      while (!filled[static_cast<size_t>(s)]);
      filled[static_cast<size_t>(s)] = false;
      do s = states + 1 + static_cast<int>(rng() % static_cast<unsigned>(spare));
      while (filled[static_cast<size_t>(s)]);
      filled[static_cast<size_t>(s)] = true;
    }
    for (int s = 1; s <= 8; ++s) {
      if (!filled[static_cast<size_t>(s)]) continue;
      // Mostly states of the machine, now and then one beyond it.
      const int t = rng() % 8 == 0 ? 1 + static_cast<int>(rng() % 8)
                                   : 1 + static_cast<int>(rng() % static_cast<unsigned>(states));
      m.cells[static_cast<size_t>(u * 8 + s - 1)] = std::string(1, static_cast<char>('A' + t - 1));
      if (s <= states && t <= states) m.next[u][s] = t;
    }
  }
  return m;
}

// A 6-state machine usually fills every line combo and then tries all their
// triples, several milliseconds each, so the machines come in blocks that
// ctest can run side by side; each block has its own fixed seed.
constexpr int kBlocks = 14;
constexpr int kMachinesPerBlock = 150;

class Property : public testing::TestWithParam<int> {};

TEST_P(Property, EveryStoredSolutionImplementsItsMachine) {
  const int block = GetParam();
  auto ws = std::make_unique<ormelo::SearchState>();
  ormelo::NullSink sink;
  ormelo::SearchHost host;
  std::mt19937 rng(77031u + static_cast<unsigned>(block));
  int searched = 0;
  int solutions = 0;
  for (int n = 0; n < kMachinesPerBlock; ++n) {
    const int states = 6 + n % 3;
    const Machine m = RandomMachine(rng, states);
    std::string message;
    const auto outcome = ormelo::StartSearch(*ws, m.cells, sink, host, message);
    ASSERT_EQ(outcome, ormelo::StartOutcome::Searched) << "block " << block << " machine " << n;
    ASSERT_EQ(ws->nstates, states);
    ++searched;
    ASSERT_GE(ws->SolutionCount, 0);
    ASSERT_LE(ws->SolutionCount, ormelo::MaxSolutions);
    for (int i = 0; i < ws->SolutionCount; ++i) {
      ++solutions;
      const ormelo::SolutionRecord& sol = ws->Solutions[i];
      std::string where = "block " + std::to_string(block) + " machine " + std::to_string(n) +
                          " solution " + std::to_string(i + 1) + ":";
      for (const auto& cell : m.cells) where += " " + (cell.empty() ? std::string("-") : cell);
      SCOPED_TRACE(where);
      const int32_t words[3] = {sol.x1, sol.x2, sol.x3};
      for (int32_t w : words) {
        ASSERT_EQ(w & ~0xFF, 0);
        ASSERT_EQ(std::popcount(static_cast<uint32_t>(w)), 4);
      }
      unsigned seen = 0;
      for (int slot = 1; slot <= 8; ++slot) seen |= 1u << ormelo::StateCode(sol, slot);
      ASSERT_EQ(seen, 0xFFu) << "codes repeat";
      for (int k = 0; k < 3; ++k) {
        const std::string& text = ws->SolutionEquations[i][k];
        const std::string prefix = ormelo::Format("D%d = ", k + 1);
        ASSERT_EQ(text.substr(0, prefix.size()), prefix) << text;
        const std::string_view sum = std::string_view(text).substr(prefix.size());
        for (int u = 0; u < 2; ++u) {
          for (int s = 1; s <= states; ++s) {
            const int t = m.next[u][s];
            if (t == 0) continue;
            const int code = ormelo::StateCode(sol, s);
            const auto got = Evaluate(sum, {u, (code >> 2) & 1, (code >> 1) & 1, code & 1});
            ASSERT_TRUE(got.has_value()) << text;
            const bool want = ((words[k] >> (t - 1)) & 1) != 0;
            ASSERT_EQ(*got, want) << text << " at state " << static_cast<char>('A' + s - 1)
                                  << ", u = " << u;
          }
        }
      }
    }
  }
  std::cout << "block " << block << ": " << searched << " machines searched, " << solutions
            << " solutions checked\n";
  RecordProperty("solutions", solutions);
  EXPECT_GT(solutions, 0);
}

INSTANTIATE_TEST_SUITE_P(Blocks, Property, testing::Range(0, kBlocks));

}  // namespace
