#pragma once

// State codes the designer gives, to be costed beside the optimum.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ormelo {

// One "STATE=BITS" of a list, as typed.
struct GivenCode {
  std::string state;
  std::string bits;
};

// Its what() is one line naming the state or the item at fault.
class GivenCodesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "A=000,B=011,..." (blanks around items are dropped).
std::vector<GivenCode> ParseCodeList(std::string_view list);

// The codes of a file another tool wrote: ".code STATE BITS" lines (as
// NOVA writes them among its PLA) or, in a file without any, "STATE BITS"
// lines. Blank lines, '#' comments and other '.' lines are skipped. Throws
// InputError ("NAME:LINE: what is wrong") for a file that cannot be read,
// holds no code, or has a line of neither form.
std::vector<GivenCode> ReadCodeFile(const std::string& path);

// One code per state, each read as the number x1..xK: a state is found by
// its name in stateNames or, when names are empty or none matches, by its
// letter A, B, ... Every state needs exactly one code of `bits` bits, all
// different.
std::vector<uint32_t> ResolveCodes(const std::vector<GivenCode>& given,
                                   const std::vector<std::string>& stateNames, int32_t nstates,
                                   int32_t bits);

}  // namespace ormelo
