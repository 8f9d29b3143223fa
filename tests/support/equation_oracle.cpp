/*
 * Computes the truth value of one printed equation, a sum of products, at one input point by
 * scanning its text once.
 */
#include "tests/support/equation_oracle.h"

namespace ormelo::test {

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
    // The digit is consumed with its letter and counts down: x1 is bit 2, x3 is bit 0.
    if (sum[i] == 'x') bit = 2 - (sum[++i] - '1');
    if (bit < 0) continue;
    const bool negated = i + 1 < sum.size() && sum[i + 1] == '\'';
    product = product && (((point >> bit) & 1) != negated);
  }
  return any;
}

}  // namespace ormelo::test
