#include "io/kiss2_reader.h"

#include "io/lines.h"
#include "io/printable.h"
#include "io/table_file.h"

#include <algorithm>
#include <array>
#include <optional>

namespace ormelo {

namespace {

std::string Quoted(std::string_view text) { return Cat({"'", Printable(text), "'"}); }

// Any blank separates words, the '\r' of a DOS line end too.
constexpr std::string_view kBlanks = " \t\v\f\r";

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
  return std::all_of(text.begin(), text.end(),
                     [&](char ch) { return allowed.find(ch) != std::string_view::npos; });
}

// A directive that may be given once, and where.
struct Once {
  int32_t line = 0;
  int32_t value = 0;
};

class Reader {
 public:
  Reader(std::string_view content, const std::string& fileName)
      : content_(content), fileName_(PrintableWhole(fileName)) {}

  Kiss2Machine Run() {
    CommentedLines lines(content_);
    std::string_view text;
    while (!ended_ && lines.Next(text)) {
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
  [[noreturn]] void Fail(int32_t line, const std::string& what) const {
    throw Kiss2Error(fileName_ + ":" + std::to_string(line) + ": " + what);
  }
  [[noreturn]] void Fail(const std::string& what) const { Fail(line_, what); }
  // A .r name that nothing else gives is a slip, not a state of its own.
  [[noreturn]] void FailUnknownReset(std::string_view name) const {
    Fail(r_.line, "'.r' names " + Quoted(name) + ", which no transition line or '.code' has");
  }

  const std::string& Name(int32_t state) const { return names_[static_cast<size_t>(state - 1)]; }

  // The state of that name, numbered on its first appearance.
  int32_t State(std::string_view name) {
    for (size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == name) return static_cast<int32_t>(i + 1);
    }
    // '*' and '-' stand for no state wherever a next state may stand.
    if (name == "*" || name == "-") Fail("a state cannot be named " + Quoted(name));
    for (unsigned char ch : name) {
      if (ch < 0x20 || ch == 0x7F) Fail("state name " + Quoted(name) + " holds a control character");
    }
    if (names_.size() == static_cast<size_t>(kMaxMachineStates)) {
      Fail("more than 8 states: " + Quoted(name) + " would be the 9th");
    }
    names_.emplace_back(name);
    codes_.emplace_back();
    firstLine_[names_.size() - 1] = line_;
    return static_cast<int32_t>(names_.size());
  }

  void SetOnce(Once& slot, std::string_view directive, int32_t value) {
    if (slot.line) {
      Fail("'" + std::string(directive) + "' given twice (first on line " + std::to_string(slot.line) + ")");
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
      if (inputs != 1) {
        Fail("the machine must have exactly one input (.i 1), got '.i " + std::to_string(inputs) + "'");
      }
      SetOnce(i_, d, inputs);
    } else if (d == ".o") {
      const int32_t outputs = Number(tokens);
      if (outputs > kMaxOutputs) {
        Fail("at most 16 outputs, got '.o " + std::to_string(outputs) + "'");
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
      SetOnce(r_, d, 0);
      if (names_.size() == static_cast<size_t>(kMaxMachineStates) &&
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
  // when the number of outputs is certain.
  void PortNames(const std::vector<std::string_view>& tokens) {
    const bool input = tokens[0] == ".ilb";
    Once& once = input ? ilb_ : ob_;
    SetOnce(once, tokens[0], static_cast<int32_t>(tokens.size() - 1));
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
    const int32_t state = State(tokens[1]);
    named_[state - 1] = true;
    std::string& code = codes_[static_cast<size_t>(state - 1)];
    if (!code.empty()) Fail("state " + Quoted(Name(state)) + " has a second code");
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
    if (!o_.line && !transitions_) {
      // Without .o the first line sets the output width.
      outputCount_ = tokens.size() == 4 ? static_cast<int32_t>(tokens[3].size()) : 0;
      if (outputCount_ > kMaxOutputs) Fail("at most 16 outputs, got " + std::to_string(outputCount_));
    }
    ++transitions_;
    const size_t expected = outputCount_ ? 4 : 3;
    if (tokens.size() != expected) {
      Fail(std::string(outputCount_ ? "expected 'INPUT CURRENT NEXT OUTPUTS'"
                                    : "expected 'INPUT CURRENT NEXT' (no outputs)") +
           ", got " + Quoted(text));
    }
    const std::string_view input = tokens[0];
    if (input != "0" && input != "1" && input != "-") {
      Fail("the input must be 0, 1 or -, got " + Quoted(input));
    }
    if (tokens[1] == "*" || tokens[1] == "-") Fail("the current state must be a name, got " + Quoted(tokens[1]));
    const int32_t current = State(tokens[1]);
    const bool emptyNext = tokens[2] == "*" || tokens[2] == "-";
    const int32_t next = emptyNext ? 0 : State(tokens[2]);
    named_[current - 1] = true;
    ownLine_[current - 1] = true;
    if (next) named_[next - 1] = true;
    uint16_t care = 0;
    uint16_t value = 0;
    if (outputCount_) {
      const std::string_view bits = tokens[3];
      if (bits.size() != static_cast<size_t>(outputCount_) || !AllOf(bits, "01-")) {
        Fail("expected " + std::to_string(outputCount_) + (outputCount_ == 1 ? " output bit" : " output bits") +
             " of 0, 1 or -, got " + Quoted(bits));
      }
      for (size_t k = 0; k < bits.size(); ++k) {
        if (bits[k] == '-') continue;
        care = static_cast<uint16_t>(care | (1u << k));
        if (bits[k] == '1') value = static_cast<uint16_t>(value | (1u << k));
      }
    }
    for (int u = 0; u < 2; ++u) {
      if (input[0] != '-' && input[0] - '0' != u) continue;
      Cell& cell = cells_[u][current - 1];
      const std::string where = "state " + Quoted(Name(current)) + " with input " + std::to_string(u);
      if (next) {
        if (cell.next && cell.next != next) {
          Fail(where + " goes to " + Quoted(Name(next)) + " here but to " + Quoted(Name(cell.next)) +
               " on line " + std::to_string(cell.nextLine));
        }
        if (!cell.next) {
          cell.next = next;
          cell.nextLine = line_;
        }
      }
      for (int k = 0; k < outputCount_; ++k) {
        const uint16_t bit = static_cast<uint16_t>(1u << k);
        if (!(care & bit)) continue;
        if (cell.care & bit) {
          if ((cell.value & bit) != (value & bit)) {
            Fail("output " + std::to_string(k + 1) + " of " + where + " is " + ((value & bit) ? "1" : "0") +
                 " here but " + ((cell.value & bit) ? "1" : "0") + " on line " +
                 std::to_string(cell.outLine[static_cast<size_t>(k)]));
          }
          continue;
        }
        cell.care = static_cast<uint16_t>(cell.care | bit);
        if (value & bit) cell.value = static_cast<uint16_t>(cell.value | bit);
        cell.outLine[static_cast<size_t>(k)] = line_;
      }
    }
  }

  Kiss2Machine Finish() const {
    if (r_.value && !named_[r_.value - 1]) FailUnknownReset(Name(r_.value));
    const auto count = static_cast<int32_t>(names_.size());
    if (s_.line && s_.value != count) {
      Fail(s_.line, "'.s " + std::to_string(s_.value) + "' but the file names " + std::to_string(count) +
                        (count == 1 ? " state" : " states"));
    }
    if (p_.line && p_.value != transitions_) {
      Fail(p_.line, "'.p " + std::to_string(p_.value) + "' but the file has " + std::to_string(transitions_) +
                        (transitions_ == 1 ? " transition line" : " transition lines"));
    }
    if (ilb_.line && ilb_.value != 1) {
      Fail(ilb_.line,
           "'.ilb' names " + std::to_string(ilb_.value) + " inputs but the machine has 1");
    }
    if (ob_.line && ob_.value != outputCount_) {
      Fail(ob_.line, "'.ob' names " + std::to_string(ob_.value) + " outputs but the machine has " +
                         std::to_string(outputCount_));
    }
    Kiss2Machine result;
    result.inputNames = inputNames_;
    result.outputNames = outputNames_;
    result.machine.nstates = count;
    result.machine.outputCount = outputCount_;
    result.stateNames = names_;
    result.codes = codes_;
    result.resetState = r_.value;
    result.warnings = Warnings();
    for (int u = 0; u < 2; ++u) {
      for (int32_t s = 1; s <= count; ++s) {
        const Cell& cell = cells_[u][s - 1];
        result.machine.next[u][s - 1] = cell.next;
        result.machine.outputCare[u][s - 1] = cell.care;
        result.machine.outputValue[u][s - 1] = cell.value;
        result.table[u][s] = cell.next;
      }
    }
    return result;
  }

  // A state with no line of its own, one the reset state never leads to,
  // and more names than described states without a .s to vouch for them:
  // each is most often a misspelt name.
  std::vector<std::string> Warnings() const {
    std::vector<std::pair<int32_t, std::string>> found;
    const auto count = static_cast<int32_t>(names_.size());
    int32_t described = 0;
    int32_t firstUndescribed = 0;
    for (int32_t s = 0; s < count; ++s) {
      if (ownLine_[s]) {
        ++described;
        continue;
      }
      if (!firstUndescribed) firstUndescribed = firstLine_[s];
      if (transitions_) {
        found.emplace_back(firstLine_[s],
                           "state " + Quoted(names_[static_cast<size_t>(s)]) +
                               " appears only as a next state, with no line of its own");
      }
    }
    if (r_.value) {
      bool reached[kMaxMachineStates]{};
      std::vector<int32_t> todo = {r_.value - 1};
      reached[r_.value - 1] = true;
      while (!todo.empty()) {
        const int32_t s = todo.back();
        todo.pop_back();
        for (int u = 0; u < 2; ++u) {
          const int32_t next = cells_[u][s].next - 1;
          if (next >= 0 && !reached[next]) {
            reached[next] = true;
            todo.push_back(next);
          }
        }
      }
      for (int32_t s = 0; s < count; ++s) {
        if (reached[s]) continue;
        found.emplace_back(firstLine_[s], "state " + Quoted(names_[static_cast<size_t>(s)]) +
                                              " cannot be reached from the reset state " +
                                              Quoted(Name(r_.value)));
      }
    }
    if (!s_.line && described < count && transitions_) {
      found.emplace_back(firstUndescribed,
                         "no '.s' line, and the names give " + std::to_string(count) +
                             " states where the lines describe " + std::to_string(described));
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (const auto& [line, what] : found) {
      out.push_back(fileName_ + ":" + std::to_string(line) + ": warning: " + what);
    }
    return out;
  }

  struct Cell {
    int32_t next = 0;
    int32_t nextLine = 0;
    uint16_t care = 0;
    uint16_t value = 0;
    std::array<int32_t, kMaxOutputs> outLine{};
  };

  std::string_view content_;
  std::string fileName_;
  int32_t line_ = 0;
  bool ended_ = false;
  Once i_, o_, p_, s_, r_, ilb_, ob_;
  std::vector<std::string> inputNames_;
  std::vector<std::string> outputNames_;
  int32_t outputCount_ = 0;
  int32_t transitions_ = 0;
  std::vector<std::string> names_;
  std::vector<std::string> codes_;
  Cell cells_[2][kMaxMachineStates];
  bool named_[kMaxMachineStates]{};  // by a transition line or a .code line
  bool ownLine_[kMaxMachineStates]{};       // the current state of a transition line
  int32_t firstLine_[kMaxMachineStates]{};  // where the name first appears
};

}  // namespace

int32_t Kiss2Machine::FindState(std::string_view name) const {
  for (size_t i = 0; i < stateNames.size(); ++i) {
    if (stateNames[i] == name) return static_cast<int32_t>(i + 1);
  }
  return 0;
}

Kiss2Machine ReadKiss2(std::string_view content, const std::string& fileName) {
  return Reader(content, fileName).Run();
}

Kiss2Machine ReadKiss2File(const std::string& path) {
  InputFile file(path);
  // The same cap as for a table: a machine of 8 states is a few kB.
  const std::string content = ReadAll(file, kMaxTableBytes, "a machine can be (1 MiB)");
  return ReadKiss2(content, file.name());
}

bool IsKiss2FileName(std::string_view path) {
  auto endsWith = [&](std::string_view suffix) {
    if (path.size() <= suffix.size()) return false;
    const std::string_view tail = path.substr(path.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
      const char ch = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] + 32) : tail[i];
      if (ch != suffix[i]) return false;
    }
    return true;
  };
  return endsWith(".kiss2") || endsWith(".kiss");
}

}  // namespace ormelo
