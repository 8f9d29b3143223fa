#pragma once

// The search's trace hooks: the logic calls these at fixed points, and they
// write the diagnostic trace's lines (text/trace_markers.h holds the fixed
// texts among them). A hook writes nothing into a sink that keeps nothing,
// and the per-trial hooks nothing unless the trial is traced.

#include <cstdint>
#include <string>

#include "patterns/patterns.h"
#include "search/search_work.h"
#include "text/line_sink.h"

namespace ormelo {

// First phase.
void TracePatternHeader(LineSink& trace, std::string& line, int32_t p, const PatternRecord& r);
void TraceFit(LineSink& trace, std::string& line, const SearchState& ws, int32_t p,
              const PatternRecord& r, int32_t c, int32_t overlap);
void TraceFitPassed(LineSink& trace, std::string& line, const SearchState& ws, int32_t c);
void TraceStoredLineCombo(LineSink& trace, std::string& line, const SearchState& ws, int32_t e,
                          const PatternRecord& r);
void TraceLineComboListing(LineSink& trace, const SearchState& ws);

// A trial: the triple and its spreading (for a traced trial only).
void TraceTrialStart(LineSink& trace, const SearchWork& w, int32_t l1, int32_t l2, int32_t l3,
                     int32_t m);
void TraceSpread(const SearchWork& w);
void TraceUniqueness(const SearchWork& w);

// The lines of one line check v (1..3) of a traced trial, and its pause
// points.
class LineTrace {
 public:
  LineTrace(SearchWork& w, int32_t v, SearchHost* host)
      : w_(w), v_(v), host_(host), sink_(w.Checks.ComboOfInterest ? w.Checks.Trace : nullptr) {}

  explicit operator bool() const { return sink_ != nullptr; }
  void Line(const std::string& text) const {
    if (sink_) sink_->TraceLine(text);
  }
  void States(const char* prefix, const StateList& list) const;
  bool Pausing() const;
  void PauseLine(const std::string& text) const;
  void PauseBox() const;
  int32_t v() const { return v_; }
  const SearchWork& work() const { return w_; }

 private:
  SearchWork& w_;
  int32_t v_;
  SearchHost* host_;
  LineSink* sink_;
};

void TraceLineStart(const LineTrace& t, int32_t lv, const LineCombo& e, const PatternRecord& r);
void TraceLists(const LineTrace& t, const LineCombo& e, const StateList& s0, const StateList& s1);
void TraceSelfCompatibility(const LineTrace& t, int32_t lv, int32_t common);
void TraceBeforeHalf0(const LineTrace& t, const LineCombo& e, const PatternRecord& r,
                      const StateList& s0, const StateList& s1);
void TraceHalf0Passed(const LineTrace& t);
void TraceLinePassed(const LineTrace& t);

// A recorded solution: its head (before the texts are built) and its
// equations.
void TraceSolutionHead(LineSink& trace, const SearchState& ws, int32_t k);
void TraceSolutionEquations(LineSink& trace, const SearchWork& w);

}  // namespace ormelo
