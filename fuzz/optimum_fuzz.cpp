// A KISS2 machine of any shape through the general encoding search with a
// tiny effort: the result must implement the machine, checked here point by
// point from the lines and the covers alone. A first byte of the file picks
// the flip-flops and whether the search is stopped at once, as Ctrl-C would;
// lines of many inputs (cube-dense files) are only searched that way.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/checks.h"
#include "io/kiss2_reader.h"
#include "optimum/encoding_search.h"

namespace {

using ormelo::fuzz::Fail;

bool CoverAt(const ormelo::Cover& cover, uint64_t point) {
  for (const ormelo::Cube& c : cover.cubes)
    if (c.Contains(point)) return true;
  return false;
}

// Every input point of every line: the next state's code from the
// flip-flops' equations, and every cared output.
void CheckImplements(const ormelo::Machine& m, const ormelo::EncodingResult& r) {
  const int32_t bits = r.encoding.bits;
  const uint32_t all = (uint32_t{1} << m.inputCount) - 1;
  for (const ormelo::Transition& t : m.transitions) {
    const uint32_t code = r.encoding.codes[static_cast<size_t>(t.from)];
    const uint32_t free = ~t.input.care & all;
    uint32_t sub = 0;
    do {
      const uint64_t point = uint64_t{t.input.value | sub} << bits | code;
      if (t.to != ormelo::kNoState) {
        const uint32_t want = r.encoding.codes[static_cast<size_t>(t.to)];
        uint32_t got = 0;
        for (int32_t j = 0; j < bits; ++j) {
          const uint32_t bit = 1u << (bits - 1 - j);
          const bool now = (code & bit) != 0;
          bool next = false;
          if (r.kind == ormelo::FlipFlopKind::D) {
            next = CoverAt(r.nextState[static_cast<size_t>(j)], point);
          } else if (r.kind == ormelo::FlipFlopKind::T) {
            next = now != CoverAt(r.nextState[static_cast<size_t>(j)], point);
          } else {
            const bool jay = CoverAt(r.nextState[static_cast<size_t>(2 * j)], point);
            const bool kay = CoverAt(r.nextState[static_cast<size_t>(2 * j + 1)], point);
            next = now ? !kay : jay;
          }
          if (next) got |= bit;
        }
        if (got != want) Fail("a next state the equations do not give");
      }
      for (int32_t k = 0; k < m.outputCount; ++k) {
        if (((t.outputCare >> k) & 1) == 0) continue;
        if (CoverAt(r.outputs[static_cast<size_t>(k)], point) != (((t.outputValue >> k) & 1) != 0))
          Fail("an output the equations do not give");
      }
      sub = (sub - free) & free;
    } while (sub != 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
  ormelo::Kiss2File k;
  try {
    k = ormelo::ReadKiss2(content, "fuzz.kiss2", ormelo::kKiss2ModelLimits);
  } catch (const ormelo::Kiss2Error&) {
    return 0;
  }
  const ormelo::Machine& m = k.machine;
  if (m.StateCount() < 1 || m.StateCount() > 16) return 0;
  std::atomic<bool> stop{(mode & 4) != 0 || m.inputCount > 10};
  ormelo::EncodingOptions options;
  options.kind = mode % 3 == 0   ? ormelo::FlipFlopKind::D
                 : mode % 3 == 1 ? ormelo::FlipFlopKind::T
                                 : ormelo::FlipFlopKind::JK;
  options.effort = 1;
  options.threads = 1 + (mode >> 6);
  options.stop = &stop;
  if ((mode & 8) == 0) options.resetState = ormelo::kNoState;
  // Throws std::logic_error when its own check fails: the fuzzer reports it.
  const auto r = ormelo::FindBestEncoding(m, options);
  if (!r) Fail("no encoding for a machine the reader gave");
  if (r->lowerBound > r->cost) Fail("a bound above the cost");
  if (r->proven && r->stoppedBy != ormelo::StoppedBy::Nothing) Fail("a cut search called proven");
  if (m.inputCount <= 12) CheckImplements(m, *r);
  return 0;
}
