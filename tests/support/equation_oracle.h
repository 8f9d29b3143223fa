#pragma once

// A reader of the equation notation of its own, independent of logic/, so
// that the tests check printed equations against something they do not
// share with the program.

#include <string>

namespace ormelo::test {

// The value of "D1 = ..." over u, x1, x2, x3 at point: u and the code
// x1x2x3 as the bits 8u + code.
bool Evaluate(const std::string& equation, int point);

}  // namespace ormelo::test
