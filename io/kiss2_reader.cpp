/*
 * Parses a KISS2 state machine line by line into a Machine, its state codes and a list of
 * warnings, and stops with a Kiss2Error naming file and line at the first error it meets.
 * Reader::Run hands each line to Directive or Transition; both number states through State, and
 * Add compares a transition with the earlier ones before storing it. The counts given by .s, .p,
 * .ilb and .ob are compared in Finish, when all lines are in. While reading, states count from 1
 * with 0 for none; Finish shifts them to count from 0 with -1 for none.
 */
#include "io/kiss2_reader.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "io/lines.h"
#include "io/printable.h"
#include "io/table_file.h"
#include "logic/cube.h"

namespace ormelo {

namespace {

std::string Quoted(std::string_view text) { return Cat({"'", Printable(text), "'"}); }

// Any blank separates words, the '\r' of a DOS line end too.
constexpr std::string_view kBlanks = " \t\v\f\r";

// Takes digits only, so a sign is refused. Six digits at most keep the value within 999999, where
// int32_t cannot overflow.
std::optional<int32_t> SmallNumber(std::string_view text) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  int32_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  return value;
}

bool AllOf(std::string_view text, std::string_view allowed) {
  // True for empty text, so callers that need at least one character must check the length
  // themselves.
  return std::all_of(text.begin(), text.end(),
                     [&](char ch) { return allowed.find(ch) != std::string_view::npos; });
}

// "9th", "21st": the state one past a limit.
std::string Ordinal(int32_t n) {
  // 11 to 13 take "th" despite their last digit, in higher hundreds too: 112 leaves 12 and gives
  // "112th", while 21 gives "21st".
  const int32_t tens = n % 100;
  const int32_t ones = n % 10;
  const char* suffix = tens >= 11 && tens <= 13 ? "th"
                       : ones == 1              ? "st"
                       : ones == 2              ? "nd"
                       : ones == 3              ? "rd"
                                                : "th";
  return Cat({std::to_string(n), suffix});
}

// A current state standing for every state ('*').
constexpr int32_t kAnyState = -2;

// A directive that may be given once, and where.
struct Once {
  // 0 means not given. The count directives are tested by this field and not by value, because a
  // value of 0 can be given, as in '.o 0'.
  int32_t line = 0;
  int32_t value = 0;
};

// Holds what is known of the file so far, for a single Run. The content is only viewed and must
// outlive that call. State data lies in parallel vectors (names_, codes_, named_, ownLine_,
// firstLine_) that State alone extends, which keeps them equally long.
class Reader {
 public:
  Reader(std::string_view content, const std::string& fileName, const Kiss2Limits& limits)
      : content_(content), fileName_(PrintableWhole(fileName)), limits_(limits) {}

  // The first character of a line's first word decides: '.' makes it a directive, anything else a
  // transition line. Lines after .e or .end are not read.
  Kiss2File Run() {
    CommentedLines lines(content_);
    std::string_view text;
    while (!ended_ && lines.Next(text)) {
      // Set before the line is handled, since Fail, SetOnce and firstLine_ take their line number
      // from it.
      line_ = static_cast<int32_t>(lines.number());
      const auto tokens = SplitBlanks(text, kBlanks);
      if (tokens.empty()) continue;
      if (tokens[0][0] == '.') {
        Directive(tokens);
      } else {
        Transition(tokens, text);
      }
    }
    return Finish();
  }

 private:
  // A transition line, its states numbered from 1 (0: no next state).
  struct Record {
    InputCube input;
    int32_t from = 0;
    int32_t to = 0;
    // Bit k stands for output k: care marks the outputs given as 0 or 1, value the 1s among them.
    // A '-' leaves both bits clear.
    uint64_t value = 0;
    uint64_t care = 0;
    int32_t line = 0;
  };

  [[noreturn]] void Fail(int32_t line, const std::string& what) const {
    throw Kiss2Error(fileName_ + ":" + std::to_string(line) + ": " + what);
  }
  [[noreturn]] void Fail(const std::string& what) const { Fail(line_, what); }
  // A .r name that nothing else gives is a slip, not a state of its own.
  [[noreturn]] void FailUnknownReset(std::string_view name) const {
    // r_.line must be set by now. It is reported instead of the current line because Finish can
    // call this long after '.r' was read.
    Fail(r_.line, "'.r' names " + Quoted(name) + ", which no transition line or '.code' has");
  }

  // Here states are numbered from 1.
  const std::string& Name(int32_t state) const { return names_[static_cast<size_t>(state - 1)]; }

  // The state of that name, numbered on its first appearance.
  int32_t State(std::string_view name) {
    // The lookup comes before the checks, so known names still pass once the state limit is
    // reached.
    for (size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == name) return static_cast<int32_t>(i + 1);
    }
    // '*' and '-' stand for no state wherever a next state may stand.
    if (name == "*" || name == "-") Fail("a state cannot be named " + Quoted(name));
    for (unsigned char ch : name) {
      if (ch < 0x20 || ch == 0x7F)
        Fail("state name " + Quoted(name) + " holds a control character");
    }
    if (names_.size() == static_cast<size_t>(limits_.maxStates)) {
      Fail("more than " + std::to_string(limits_.maxStates) + " states: " + Quoted(name) +
           " would be the " + Ordinal(limits_.maxStates + 1));
    }
    // named_ and ownLine_ start false because a mention in '.r' alone describes nothing; Code and
    // Transition set them.
    names_.emplace_back(name);
    codes_.emplace_back();
    named_.push_back(false);
    ownLine_.push_back(false);
    firstLine_.push_back(line_);
    return static_cast<int32_t>(names_.size());
  }

  void SetOnce(Once& slot, std::string_view directive, int32_t value) {
    if (slot.line) {
      Fail("'" + std::string(directive) + "' given twice (first on line " +
           std::to_string(slot.line) + ")");
    }
    slot = {line_, value};
  }

  int32_t Number(const std::vector<std::string_view>& tokens) const {
    const std::string directive(tokens[0]);
    if (tokens.size() != 2) Fail("'" + directive + "' needs one number");
    const std::optional<int32_t> value = SmallNumber(tokens[1]);
    if (!value) Fail("'" + directive + "' needs a number, got " + Quoted(tokens[1]));
    return *value;
  }

  void Directive(const std::vector<std::string_view>& tokens) {
    const std::string_view d = tokens[0];
    if (d == ".i") {
      const int32_t inputs = Number(tokens);
      // With a limit of one input the message names the one allowed value instead of a range from
      // 1 to 1.
      if (limits_.maxInputs == 1 && inputs != 1) {
        Fail("the machine must have exactly one input (.i 1), got '.i " + std::to_string(inputs) +
             "'");
      }
      if (inputs < 1 || inputs > limits_.maxInputs) {
        Fail("the machine has 1 to " + std::to_string(limits_.maxInputs) + " inputs, got '.i " +
             std::to_string(inputs) + "'");
      }
      // A late '.i' passes if it agrees with the width already in use, while '.o' is refused after
      // any transition line.
      if (transitions_ && inputs != inputCount_) Fail("'.i' must come before the transition lines");
      SetOnce(i_, d, inputs);
      inputCount_ = inputs;
    } else if (d == ".o") {
      const int32_t outputs = Number(tokens);
      if (outputs > limits_.maxOutputs) {
        Fail("at most " + std::to_string(limits_.maxOutputs) + " outputs, got '.o " +
             std::to_string(outputs) + "'");
      }
      if (transitions_) Fail("'.o' must come before the transition lines");
      SetOnce(o_, d, outputs);
      outputCount_ = outputs;
    } else if (d == ".p") {
      SetOnce(p_, d, Number(tokens));
    } else if (d == ".s") {
      SetOnce(s_, d, Number(tokens));
    } else if (d == ".r") {
      if (tokens.size() != 2) Fail("'.r' needs one state name");
      // Records the line first, as FailUnknownReset needs it; the state number follows at the end.
      SetOnce(r_, d, 0);
      // With the state table full, State would complain of one state too many. The unknown reset
      // name is the more useful thing to report, since no later line could add it either.
      if (names_.size() == static_cast<size_t>(limits_.maxStates) &&
          std::find(names_.begin(), names_.end(), tokens[1]) == names_.end()) {
        FailUnknownReset(tokens[1]);
      }
      r_.value = State(tokens[1]);
    } else if (d == ".code") {
      Code(tokens);
    } else if (d == ".ilb" || d == ".ob") {
      PortNames(tokens);
    } else if (d == ".e" || d == ".end") {
      ended_ = true;
    } else {
      Fail("unknown directive " + Quoted(d));
    }
  }

  // Names for the ports of the exports; their count is checked at the end,
  // when the numbers of inputs and outputs are certain.
  void PortNames(const std::vector<std::string_view>& tokens) {
    const bool input = tokens[0] == ".ilb";
    // The slot's value is the number of names, which Finish compares with the port count. It may
    // be 0, which fits '.ob' on a machine without outputs.
    SetOnce(input ? ilb_ : ob_, tokens[0], static_cast<int32_t>(tokens.size() - 1));
    std::vector<std::string>& names = input ? inputNames_ : outputNames_;
    for (size_t i = 1; i < tokens.size(); ++i) {
      for (unsigned char ch : tokens[i]) {
        if (ch < 0x20 || ch == 0x7F)
          Fail("port name " + Quoted(tokens[i]) + " holds a control character");
      }
      names.emplace_back(tokens[i]);
    }
  }

  void Code(const std::vector<std::string_view>& tokens) {
    if (tokens.size() != 3) Fail("expected '.code STATE BITS'");
    const std::string_view bits = tokens[2];
    if (bits.empty() || bits.size() > 16 || !AllOf(bits, "01")) {
      Fail("a code is 1 to 16 bits 0 or 1, got " + Quoted(bits));
    }
    // State may grow codes_, so the reference below is taken only after this call; taken earlier
    // it could dangle.
    const int32_t state = State(tokens[1]);
    named_[static_cast<size_t>(state - 1)] = true;
    std::string& code = codes_[static_cast<size_t>(state - 1)];
    if (!code.empty()) Fail("state " + Quoted(Name(state)) + " has a second code");
    // The state's own entry is still empty and is skipped like the others without a code.
    // Comparing with each coded state keeps all codes distinct and of one length.
    for (size_t i = 0; i < codes_.size(); ++i) {
      if (codes_[i].empty()) continue;
      if (codes_[i].size() != bits.size()) Fail("codes of different lengths");
      if (codes_[i] == bits) {
        Fail("states " + Quoted(names_[i]) + " and " + Quoted(Name(state)) + " have the same code");
      }
    }
    code = std::string(bits);
  }

  void Transition(const std::vector<std::string_view>& tokens, std::string_view text) {
    // Applies to the first transition line only. Four words make the length of the fourth the
    // output count, any other number of words means no outputs: '0 a b 01' fixes two outputs for
    // the lines that follow.
    if (!o_.line && !transitions_) {
      // Without .o the first line sets the output width.
      outputCount_ = tokens.size() == 4 ? static_cast<int32_t>(tokens[3].size()) : 0;
      if (outputCount_ > limits_.maxOutputs) {
        Fail("at most " + std::to_string(limits_.maxOutputs) + " outputs, got " +
             std::to_string(outputCount_));
      }
    }
    // The width is clamped, not refused: a first word that is too wide then fails the length test
    // below. With a limit of one input the initial inputCount_ of 1 stands.
    if (!i_.line && !transitions_ && limits_.maxInputs > 1) {
      // And without .i its input width.
      inputCount_ = std::clamp(static_cast<int32_t>(tokens[0].size()), 1, limits_.maxInputs);
    }
    ++transitions_;
    const size_t expected = outputCount_ ? 4 : 3;
    if (tokens.size() != expected) {
      Fail(std::string(outputCount_ ? "expected 'INPUT CURRENT NEXT OUTPUTS'"
                                    : "expected 'INPUT CURRENT NEXT' (no outputs)") +
           ", got " + Quoted(text));
    }
    const std::string_view input = tokens[0];
    if (input.size() != static_cast<size_t>(inputCount_) || !AllOf(input, "01-")) {
      if (inputCount_ == 1) Fail("the input must be 0, 1 or -, got " + Quoted(input));
      Fail("expected " + std::to_string(inputCount_) + " input bits of 0, 1 or -, got " +
           Quoted(input));
    }
    Record r;
    r.line = line_;
    // The leftmost character ends up in the highest bit: "1-0" gives care 101 and value 100. value
    // has no bit outside care, and the overlap arithmetic in Add relies on that.
    for (char ch : input) {
      r.input.care <<= 1;
      r.input.value <<= 1;
      if (ch == '-') continue;
      r.input.care |= 1;
      if (ch == '1') r.input.value |= 1;
    }
    // Where the limits do not allow '*' here, it falls through to the refusal below, which '-'
    // meets in either case.
    if (tokens[1] == "*" && limits_.anyCurrentState) {
      r.from = kAnyState;
    } else {
      if (tokens[1] == "*" || tokens[1] == "-")
        Fail("the current state must be a name, got " + Quoted(tokens[1]));
      r.from = State(tokens[1]);
    }
    const bool emptyNext = tokens[2] == "*" || tokens[2] == "-";
    // Looked up after the current state, so numbers follow reading order: if '0 b a' is the first
    // line to name states, b becomes 1 and a becomes 2.
    const int32_t next = emptyNext ? 0 : State(tokens[2]);
    // named_ is what lets a '.r' name pass in Finish; ownLine_ and everyStateLine_ serve the
    // warnings.
    if (r.from != kAnyState) named_[static_cast<size_t>(r.from - 1)] = true;
    if (r.from != kAnyState) ownLine_[static_cast<size_t>(r.from - 1)] = true;
    if (r.from == kAnyState) everyStateLine_ = true;
    if (next) named_[static_cast<size_t>(next - 1)] = true;
    r.to = next;
    if (outputCount_) {
      const std::string_view bits = tokens[3];
      if (bits.size() != static_cast<size_t>(outputCount_) || !AllOf(bits, "01-")) {
        Fail("expected " + std::to_string(outputCount_) +
             (outputCount_ == 1 ? " output bit" : " output bits") + " of 0, 1 or -, got " +
             Quoted(bits));
      }
      // Outputs run the other way from inputs, with the leftmost character in bit 0: "01-" gives
      // care 011 and value 010. The masks have room for 64 outputs, which maxOutputs must not
      // exceed.
      for (size_t k = 0; k < bits.size(); ++k) {
        if (bits[k] == '-') continue;
        r.care |= uint64_t{1} << k;
        if (bits[k] == '1') r.value |= uint64_t{1} << k;
      }
    }
    Add(r);
  }

  // Checks the line against the earlier ones it overlaps. Of all the
  // places they disagree the one named is at the lowest input point, the
  // next state before the outputs, the earliest line: what reading the
  // lines point by point would meet first.
  void Add(const Record& r) {
    // Two passes are needed. The first collects the clashes and the lowest input point among them;
    // the second chooses among those that contain this point, which is known only after all
    // records have been seen.
    const Record* worst = nullptr;
    int32_t worstWhat = 0;  // 0: next state, k + 1: output k
    uint64_t lowest = UINT64_MAX;
    struct Clash {
      const Record* with;
      InputCube both;
    };
    std::vector<Clash> clashes;
    // Becomes true when one earlier line with the same current state covers all of this line's
    // inputs and settles at least the same next state and outputs: after '- a b 1', the line '0 a
    // b 1' adds nothing.
    bool implied = false;
    for (const Record& e : records_) {
      if (e.from != r.from && e.from != kAnyState && r.from != kAnyState) continue;
      if (!e.input.Overlaps(r.input)) continue;
      // The overlap fixes every bit that either cube fixes: 1- and -1 meet in 11. Free bits are 0
      // in value, so value is also the lowest point of the overlap.
      const InputCube both{(e.input.value | r.input.value), e.input.care | r.input.care};
      // An absent next state (0) and a '-' output agree with anything.
      const bool nextClash = r.to && e.to && r.to != e.to;
      const uint64_t outputClash = r.care & e.care & (r.value ^ e.value);
      if (nextClash || outputClash) {
        clashes.push_back({&e, both});
        lowest = std::min<uint64_t>(lowest, both.value);
      } else if (e.from == r.from && (e.input.care & ~r.input.care) == 0 &&
                 (r.input.value & e.input.care) == e.input.value && (!r.to || e.to == r.to) &&
                 (r.care & ~e.care) == 0) {
        implied = true;  // an earlier line says all of this already
      }
    }
    for (const Clash& c : clashes) {
      if (!c.both.Contains(static_cast<uint32_t>(lowest))) continue;
      const Record& e = *c.with;
      const bool nextClash = r.to && e.to && r.to != e.to;
      const uint64_t outputClash = r.care & e.care & (r.value ^ e.value);
      // Without a next-state clash outputClash is non-zero, as only clashing lines were collected.
      // A clash mask of 0110 has its lowest bit at 1 and gives 2, meaning output index 1.
      const int32_t what = nextClash ? 0 : std::countr_zero(outputClash) + 1;
      // Strictly less, so among equal clashes the earliest record is kept.
      if (!worst || what < worstWhat) {
        worst = &e;
        worstWhat = what;
      }
    }
    if (worst) {
      // For a '*' line the state comes from the earlier line; the message speaks of every state
      // only when both are '*' lines.
      const int32_t state = r.from != kAnyState ? r.from : worst->from;
      const std::string where =
          (state == kAnyState ? std::string("every state") : "state " + Quoted(Name(state))) +
          " with input " + CubeString(Cube{lowest, (uint64_t{1} << inputCount_) - 1}, inputCount_);
      if (worstWhat == 0) {
        Fail(where + " goes to " + Quoted(Name(r.to)) + " here but to " + Quoted(Name(worst->to)) +
             " on line " + std::to_string(worst->line));
      }
      const int32_t k = worstWhat - 1;
      const bool here = (r.value >> k) & 1;
      const bool there = (worst->value >> k) & 1;
      Fail("output " + std::to_string(k + 1) + " of " + where + " is " + (here ? "1" : "0") +
           " here but " + (there ? "1" : "0") + " on line " + std::to_string(worst->line));
    }
    // A dropped line is still counted in transitions_, so '.p' is compared with the lines written
    // and not with the records kept.
    if (!implied) records_.push_back(r);
  }

  Kiss2File Finish() const {
    // Can be decided only now, because the line that describes the reset state may come after
    // '.r'.
    if (r_.value && !named_[static_cast<size_t>(r_.value - 1)]) FailUnknownReset(Name(r_.value));
    const auto count = static_cast<int32_t>(names_.size());
    // These messages cite the directive's own line, as line_ now points to the last line read.
    if (s_.line && s_.value != count) {
      Fail(s_.line, "'.s " + std::to_string(s_.value) + "' but the file names " +
                        std::to_string(count) + (count == 1 ? " state" : " states"));
    }
    if (p_.line && p_.value != transitions_) {
      Fail(p_.line, "'.p " + std::to_string(p_.value) + "' but the file has " +
                        std::to_string(transitions_) +
                        (transitions_ == 1 ? " transition line" : " transition lines"));
    }
    if (ilb_.line && ilb_.value != inputCount_) {
      Fail(ilb_.line, "'.ilb' names " + std::to_string(ilb_.value) +
                          " inputs but the machine has " + std::to_string(inputCount_));
    }
    if (ob_.line && ob_.value != outputCount_) {
      Fail(ob_.line, "'.ob' names " + std::to_string(ob_.value) + " outputs but the machine has " +
                         std::to_string(outputCount_));
    }
    Kiss2File result;
    result.warnings = Warnings();
    Machine& m = result.machine;
    m.inputNames = inputNames_;
    m.outputNames = outputNames_;
    m.stateNames = names_;
    // Without '.r' the value is 0 and resetState becomes -1.
    m.resetState = r_.value - 1;
    m.inputCount = inputCount_;
    m.outputCount = outputCount_;
    // A '*' record becomes one transition for each state, all with the same source line. Expanding
    // it here, not while reading, includes states first named further down: with three states, one
    // '*' line gives three transitions.
    for (const Record& r : records_) {
      for (int32_t s = 0; s < count; ++s) {
        if (r.from != kAnyState && r.from != s + 1) continue;
        m.transitions.push_back(ormelo::Transition{r.input, s, r.to - 1, r.value, r.care, r.line});
      }
    }
    result.codes = codes_;
    return result;
  }

  // A state with no line of its own, one the reset state never leads to,
  // and more names than described states without a .s to vouch for them:
  // each is most often a misspelt name.
  std::vector<std::string> Warnings() const {
    // Each warning is kept with its line number, so that the separate checks can be put in file
    // order at the end.
    std::vector<std::pair<int32_t, std::string>> found;
    const auto count = static_cast<int32_t>(names_.size());
    int32_t described = 0;
    int32_t firstUndescribed = 0;
    for (int32_t s = 0; s < count; ++s) {
      if (ownLine_[static_cast<size_t>(s)] || everyStateLine_) {
        ++described;
        continue;
      }
      if (!firstUndescribed) firstUndescribed = firstLine_[static_cast<size_t>(s)];
      // Without any transition line there are no next states, and this text would not apply.
      if (transitions_) {
        found.emplace_back(firstLine_[static_cast<size_t>(s)],
                           "state " + Quoted(names_[static_cast<size_t>(s)]) +
                               " appears only as a next state, with no line of its own");
      }
    }
    if (r_.value) {
      std::vector<bool> reached(static_cast<size_t>(count), false);
      std::vector<int32_t> todo = {r_.value};
      reached[static_cast<size_t>(r_.value - 1)] = true;
      while (!todo.empty()) {
        const int32_t s = todo.back();
        todo.pop_back();
        for (const Record& r : records_) {
          if ((r.from != s && r.from != kAnyState) || !r.to ||
              reached[static_cast<size_t>(r.to - 1)])
            continue;
          reached[static_cast<size_t>(r.to - 1)] = true;
          todo.push_back(r.to);
        }
      }
      for (int32_t s = 0; s < count; ++s) {
        if (reached[static_cast<size_t>(s)]) continue;
        found.emplace_back(firstLine_[static_cast<size_t>(s)],
                           "state " + Quoted(names_[static_cast<size_t>(s)]) +
                               " cannot be reached from the reset state " + Quoted(Name(r_.value)));
      }
    }
    // When described is below count, firstUndescribed has been set, so the warning has a line to
    // point at.
    if (!s_.line && described < count && transitions_) {
      found.emplace_back(firstUndescribed,
                         "no '.s' line, and the names give " + std::to_string(count) +
                             " states where the lines describe " + std::to_string(described));
    }
    // Stable, so warnings for the same line keep the order of the checks above.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (const auto& [line, what] : found)
      out.push_back(fileName_ + ":" + std::to_string(line) + ": warning: " + what);
    return out;
  }

  std::string_view content_;
  std::string fileName_;
  Kiss2Limits limits_;
  int32_t line_ = 0;
  bool ended_ = false;
  Once i_, o_, p_, s_, r_, ilb_, ob_;
  std::vector<std::string> inputNames_;
  std::vector<std::string> outputNames_;
  std::vector<bool> ownLine_;       // the current state of a transition line
  std::vector<int32_t> firstLine_;  // where the name first appears
  bool everyStateLine_ = false;     // a '*' line describes every state
  int32_t inputCount_ = 1;
  int32_t outputCount_ = 0;
  int32_t transitions_ = 0;
  std::vector<std::string> names_;
  std::vector<std::string> codes_;
  std::vector<Record> records_;
  std::vector<bool> named_;  // by a transition line or a .code line
};

}  // namespace

Kiss2File ReadKiss2(std::string_view content, const std::string& fileName,
                    const Kiss2Limits& limits) {
  // The result holds its own copies of the names and codes, so content is needed only during this
  // call.
  return Reader(content, fileName, limits).Run();
}

Kiss2File ReadKiss2File(const std::string& path, const Kiss2Limits& limits) {
  InputFile file(path);
  // The same cap as for a table: a machine of 8 states is a few kB.
  const std::string content = ReadAll(file, kMaxTableBytes, "a machine can be (1 MiB)");
  // Passes file.name() and not path, so that messages about standard input begin with "<stdin>".
  return ReadKiss2(content, file.name(), limits);
}

bool IsKiss2FileName(std::string_view path) {
  auto endsWith = [&](std::string_view suffix) {
    // A path that is nothing but the suffix, such as ".kiss", does not count. The test also keeps
    // the subtraction below from wrapping around.
    if (path.size() <= suffix.size()) return false;
    const std::string_view tail = path.substr(path.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
      // Lowers ASCII capitals only, whatever the locale: "M.KISS2" matches ".kiss2".
      const char ch = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] + 32) : tail[i];
      if (ch != suffix[i]) return false;
    }
    return true;
  };
  return endsWith(".kiss2") || endsWith(".kiss");
}

}  // namespace ormelo
