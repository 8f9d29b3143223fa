// Which solutions a search finds, not only whether each is right: the
// fixture holds, per random machine, the number of solutions and a digest of
// their (L1, L2, L3) list in the order found. A lost or an extra solution
// changes both and names its machine.
//
// After a deliberate change to what the search finds, rewrite the fixture
// with ORMELO_REWRITE_DIGESTS=1 and look at the diff.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "io/cells.h"
#include "search/search.h"
#include "search/transition_table.h"
#include "text/line_sink.h"

namespace {

const char* const kFixture = ORMELO_TEST_DATA "/solution_digests.txt";

struct Entry {
  std::string cells;
  int32_t solutions = 0;
  std::string digest;
};

// FNV-1a over "l1 l2 l3;" per solution.
std::string LineDigest(const ormelo::SearchState& ws) {
  uint64_t h = 14695981039346656037ull;
  for (int32_t k = 0; k < ws.SolutionCount; ++k) {
    const std::string part = std::to_string(ws.SolutionLines[k][0]) + ' ' +
                             std::to_string(ws.SolutionLines[k][1]) + ' ' +
                             std::to_string(ws.SolutionLines[k][2]) + ';';
    for (unsigned char ch : part) {
      h ^= ch;
      h *= 1099511628211ull;
    }
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

std::vector<Entry> ReadFixture() {
  std::ifstream in(kFixture);
  std::vector<Entry> entries;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Entry e;
    fields >> e.cells >> e.solutions >> e.digest;
    entries.push_back(e);
  }
  return entries;
}

TEST(SolutionDigest, EveryMachineFindsTheSameSolutions) {
  const std::vector<Entry> entries = ReadFixture();
  ASSERT_EQ(entries.size(), 200u) << kFixture;
  auto ws = std::make_unique<ormelo::SearchState>();
  ormelo::NullSink sink;
  ormelo::SearchHost host;
  std::vector<Entry> now;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& want = entries[i];
    const auto cells = ormelo::CellsFromList(want.cells);
    ASSERT_TRUE(cells.has_value()) << "machine " << i + 1 << ": " << want.cells;
    std::string message;
    ASSERT_EQ(ormelo::StartSearch(*ws, *cells, sink, host, message), ormelo::StartOutcome::Searched)
        << "machine " << i + 1 << ": " << want.cells;
    const Entry got{want.cells, ws->SolutionCount, LineDigest(*ws)};
    EXPECT_EQ(got.solutions, want.solutions) << "machine " << i + 1 << ": " << want.cells;
    EXPECT_EQ(got.digest, want.digest) << "machine " << i + 1 << ": " << want.cells;
    now.push_back(got);
  }
  if (std::getenv("ORMELO_REWRITE_DIGESTS") != nullptr) {
    std::ofstream out(kFixture);
    out << "# cells, solutions found, digest of their (L1, L2, L3) list (tests/digest_test.cpp)\n";
    for (const Entry& e : now) out << e.cells << ' ' << e.solutions << ' ' << e.digest << '\n';
  }
}

}  // namespace
