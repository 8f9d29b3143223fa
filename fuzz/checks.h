#pragma once

// What every fuzz target asserts about a finished Start, kept cheap so the
// fuzzer spends its time in the search and not in the checks.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "search/search.h"
#include "search/search_state.h"
#include "text/line_sink.h"

namespace ormelo::fuzz {

// Prints what broke and aborts, so libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(std::string_view what, std::string_view detail = {});

// Value of a sum of products such as "ux1'x2 + x3", or "0" or "1", at
// in[0] = u and in[1..3] = x1..x3; nullopt when the text is not one.
// Literals must come in the written order u, x1, x2, x3, each at most once
// a product. Read here, not with the program's own text helpers, so that a
// fault they share with the search still shows.
std::optional<bool> EvaluateSum(std::string_view sum, const int (&in)[4]);

// An input error's message: one printable ASCII line of at most `longest`
// bytes that starts with "place:".
void CheckErrorLine(std::string_view message, std::string_view place, size_t longest);

// Keeps the trace (every line is formatted and handed over) without letting
// it grow from one input to the next.
class CountingSink final : public LineSink {
 public:
  void TraceLine(const std::string& line) override;
  size_t lines = 0;
};

// About 2 MB, made once and reused the way the window reuses its own, with
// the trace switch on as the window's first showing sets it.
SearchState& TracedWorkspace();

// The outcome against the table the search saw, and every stored solution:
// at most MaxSolutions, eight different codes, and three equations that
// give the right next state wherever the machine defines one.
void CheckStart(const SearchState& ws, StartOutcome outcome, const std::string& message);

// Two searches of one table must agree whatever came before them and
// whether they were traced: the same counts, solutions and texts.
void CheckSameResults(const SearchState& a, const SearchState& b);

}  // namespace ormelo::fuzz
