/*
 * Parses a string by recursive descent into a tree of Json values and compares such trees. The
 * parsing steps share one position in the text and report failure by returning false, which passes
 * up unchanged until ReadJson turns it into nullopt, so a half-filled value never reaches the
 * caller.
 */
#include "tests/support/json.h"

namespace ormelo::test {
namespace {

class JsonReader {
 public:
  explicit JsonReader(const std::string& s) : s_(s) {}

  // Blanks after the value are skipped first, so "1 " parses and "1 2" does not.
  bool Parse(Json& value) {
    if (!Value(value)) return false;
    Blanks();
    return pos_ == s_.size();
  }

 private:
  void Blanks() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\t' || s_[pos_] == '\r')) {
      ++pos_;
    }
  }
  bool Eat(char c) {
    Blanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool Literal(const std::string& word) {
    if (s_.compare(pos_, word.size(), word) != 0) return false;
    pos_ += word.size();
    return true;
  }
  bool Str(std::string& out) {
    if (!Eat('"')) return false;
    while (pos_ < s_.size()) {
      // Unsigned, so that bytes from 0x80 up compare as large numbers and are refused below,
      // whatever the sign of plain char.
      const unsigned char c = static_cast<unsigned char>(s_[pos_++]);
      if (c == '"') return true;
      if (c < 0x20 || c >= 0x80) return false;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (pos_ >= s_.size()) return false;
      const char e = s_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          if (pos_ + 4 > s_.size()) return false;
          unsigned code = 0;
          for (int i = 0; i < 4; ++i) {
            const char h = s_[pos_++];
            code <<= 4;
            if (h >= '0' && h <= '9')
              code |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
              code |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
              code |= static_cast<unsigned>(h - 'A' + 10);
            else
              return false;
          }
          out += code < 0x100 ? static_cast<char>(code) : '?';
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  // The value passed in has to be fresh: false and null rely on its default members, and arrays
  // and objects add to what is there.
  bool Value(Json& v) {
    Blanks();
    if (pos_ >= s_.size()) return false;
    const char c = s_[pos_];
    if (c == '"') {
      v.kind = Json::String;
      return Str(v.text);
    }
    if (c == '{') {
      ++pos_;
      v.kind = Json::Object;
      if (Eat('}')) return true;
      do {
        std::string key;
        Blanks();
        if (!Str(key) || !Eat(':')) return false;
        // A repeated field name fails the parse, so fields and order hold the same names.
        if (v.fields.count(key)) return false;
        if (!Value(v.fields[key])) return false;
        v.order.push_back(key);
      } while (Eat(','));
      return Eat('}');
    }
    if (c == '[') {
      ++pos_;
      v.kind = Json::Array;
      if (Eat(']')) return true;
      do {
        v.items.emplace_back();
        // After a comma another value has to follow, so [1,] fails here on the bracket.
        if (!Value(v.items.back())) return false;
      } while (Eat(','));
      return Eat(']');
    }
    if (Literal("true")) {
      v.kind = Json::Bool;
      v.boolean = true;
      return true;
    }
    if (Literal("false")) {
      v.kind = Json::Bool;
      return true;
    }
    if (Literal("null")) return true;
    const size_t start = pos_;
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    if (pos_ == start) return false;
    v.kind = Json::Number;
    v.number = std::stod(s_.substr(start, pos_ - start));
    return true;
  }

  const std::string& s_;
  size_t pos_ = 0;
};

}  // namespace

bool SameJson(const Json& a, const Json& b) {
  if (a.kind != b.kind || a.boolean != b.boolean || a.number != b.number || a.text != b.text ||
      a.order != b.order || a.items.size() != b.items.size()) {
    return false;
  }
  for (size_t i = 0; i < a.items.size(); ++i) {
    if (!SameJson(a.items[i], b.items[i])) return false;
  }
  // Both order lists are equal by now, so the names of a serve for looking up both sides.
  for (const std::string& key : a.order) {
    if (!SameJson(a[key], b[key])) return false;
  }
  return true;
}

std::optional<Json> ReadJson(const std::string& text) {
  Json value;
  if (!JsonReader(text).Parse(value)) return std::nullopt;
  return value;
}

}  // namespace ormelo::test
