// The designer's path through ormelo-solve: one cost for every encoding,
// given codes, warnings and several files, run as a user would.

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/kiss2_reader.h"
#include "tests/support/json.h"
#include "tests/support/process.h"
#include "tests/support/temp_file.h"

namespace {

using ormelo::test::Json;
using ormelo::test::TempFile;
using RunResult = ormelo::test::ProcessResult;

std::string DataPath(const std::string& name) { return std::string(ORMELO_TEST_DATA) + "/" + name; }

RunResult Solve(const std::vector<std::string>& args, const std::string& input = "") {
  const RunResult result = ormelo::test::RunProcess({ORMELO_SOLVE, args, input, {}, {}});
  if (result.exitCode < 0) ADD_FAILURE() << ORMELO_SOLVE << " did not start or end normally";
  return result;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

Json ParseJson(const std::string& text) {
  std::optional<Json> value = ormelo::test::ReadJson(text);
  EXPECT_TRUE(value) << "not valid JSON:\n" << text;
  return value ? *value : Json{};
}

// Counted here from the text alone: a literal is a u or an x; "1" is one
// product of no literal, "0" none.
struct Size {
  int literals = 0;
  int products = 0;
};

Size SizeOf(const std::string& equation) {
  const std::string sum = equation.substr(equation.find("= ") + 2);
  Size size;
  size.literals = static_cast<int>(std::count(sum.begin(), sum.end(), 'u') +
                                   std::count(sum.begin(), sum.end(), 'x'));
  if (sum != "0") size.products = 1 + static_cast<int>(std::count(sum.begin(), sum.end(), '+'));
  return size;
}

// point: u and the code x1x2x3 as the bits 8u + code.
bool Evaluate(const std::string& equation, int point) {
  const std::string sum = equation.substr(equation.find("= ") + 2);
  if (sum == "0") return false;
  if (sum == "1") return true;
  bool any = false;
  bool product = true;
  for (size_t i = 0; i <= sum.size(); ++i) {
    if (i == sum.size() || sum[i] == '+') {
      any = any || product;
      product = true;
      continue;
    }
    int bit = -1;
    if (sum[i] == 'u') bit = 3;
    if (sum[i] == 'x') bit = 2 - (sum[++i] - '1');
    if (bit < 0) continue;
    const bool negated = i + 1 < sum.size() && sum[i + 1] == '\'';
    product = product && (((point >> bit) & 1) != negated);
  }
  return any;
}

std::vector<std::string> Texts(const Json& array) {
  std::vector<std::string> out;
  for (const Json& item : array.items) out.push_back(item.text);
  return out;
}

// Every figure of an encoding block counts everything it shows, and its
// output equations give the machine's outputs wherever they are cared for.
void ExpectHonestBlock(const Json& block, const ormelo::Kiss2Machine& machine) {
  Size total;
  std::vector<std::string> shown = Texts(block["equations"]);
  const std::vector<std::string> outputs = Texts(block["outputs"]);
  ASSERT_EQ(static_cast<int>(outputs.size()), machine.outputCount());
  shown.insert(shown.end(), outputs.begin(), outputs.end());
  for (const std::string& e : shown) {
    total.literals += SizeOf(e).literals;
    total.products += SizeOf(e).products;
  }
  EXPECT_EQ(block["literals"].Int(), total.literals);
  EXPECT_EQ(block["products"].Int(), total.products);
  for (int32_t s = 0; s < machine.nstates(); ++s) {
    const std::string letter(1, static_cast<char>('A' + s));
    const int code = std::stoi(block["codes"][letter].text, nullptr, 2);
    for (int u = 0; u < 2; ++u)
      for (int k = 0; k < machine.outputCount(); ++k) {
        if (((machine.machine.outputCare[u][s] >> k) & 1) == 0) continue;
        const bool want = (machine.machine.outputValue[u][s] >> k) & 1;
        EXPECT_EQ(Evaluate(outputs[static_cast<size_t>(k)], 8 * u + code), want)
            << outputs[static_cast<size_t>(k)] << " at state " << letter << ", u = " << u;
      }
  }
}

// ---- one cost for every encoding ----

TEST(Workflow, MealySolutionsCountTheirOutputsAsTheOptimumDoes) {
  const std::string path = DataPath("detector.kiss2");  // Mealy: z1 and z2 depend on u
  const ormelo::Kiss2Machine machine = ormelo::ReadKiss2File(path);
  const RunResult run = Solve({"--json", "--optimum", path});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Json j = ParseJson(run.out);
  const Json& optimum = j["optimum"];
  ExpectHonestBlock(optimum, machine);
  ASSERT_FALSE(j["solutions"].items.empty());
  for (const Json& s : j["solutions"].items) {
    SCOPED_TRACE("solution " + std::to_string(s["number"].Int()));
    ExpectHonestBlock(s, machine);
    // The same figure on both sides: no catalogue solution beats the optimum.
    EXPECT_LE(optimum["literals"].Int(), s["literals"].Int());
  }

  // The text shows what the figures count: Z1 and Z2 after D1..D3.
  const std::vector<std::string> lines = Lines(Solve({path}).out);
  const auto d3 = std::find_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.rfind("  D3 = ", 0) == 0; });
  ASSERT_LE(d3 + 3, lines.end());
  EXPECT_EQ(*(d3 + 1), "  " + j["solutions"][0]["outputs"][0].text);
  EXPECT_EQ(*(d3 + 2), "  " + j["solutions"][0]["outputs"][1].text);
}

// ---- the best first ----

TEST(Workflow, SortPutsTheCheapestFirstAndKeepsNumbers) {
  const std::string path = DataPath("detector.kiss2");
  const Json found = ParseJson(Solve({"--json", path}).out);
  const Json sorted = ParseJson(Solve({"--json", "--sort", path}).out);
  ASSERT_EQ(sorted["solutions"].items.size(), found["solutions"].items.size());
  std::vector<int> numbers;
  std::pair<int, int> last{0, 0};
  for (const Json& s : sorted["solutions"].items) {
    const int number = s["number"].Int();
    numbers.push_back(number);
    // The same solution as under its number in the order found.
    EXPECT_TRUE(ormelo::test::SameJson(s, found["solutions"][static_cast<size_t>(number - 1)]))
        << number;
    const std::pair<int, int> key{s["literals"].Int(), s["products"].Int()};
    EXPECT_LE(last, key) << number;
    if (key == last) {
      EXPECT_GT(number, numbers[numbers.size() - 2]) << "ties keep the order found";
    }
    last = key;
  }
  std::vector<int> all = numbers;
  std::sort(all.begin(), all.end());
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], static_cast<int>(i) + 1);
  EXPECT_NE(numbers.front(), 1) << "the fixture should not already be sorted";

  // Text: the same order, and the optimum measured against the cheapest.
  std::vector<int> shown;
  std::string comparison;
  for (const std::string& line : Lines(Solve({"--sort", "--optimum", path}).out)) {
    if (line.rfind("solution ", 0) == 0) shown.push_back(std::stoi(line.substr(9)));
    if (line.rfind("optimum: ", 0) == 0) comparison = line;
  }
  EXPECT_EQ(shown, numbers);
  const Json optimum = ParseJson(Solve({"--json", "--optimum", path}).out)["optimum"];
  const int fewer = sorted["solutions"][0]["literals"].Int() - optimum["literals"].Int();
  ASSERT_GT(fewer, 0);
  EXPECT_EQ(comparison, "optimum: " + std::to_string(optimum["literals"].Int()) + " literals, " +
                            std::to_string(fewer) + " fewer than solution " +
                            std::to_string(numbers.front()));
}

}  // namespace
