#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ormelo::test {

// A strict JSON reader: anything that is not plain JSON (raw control or
// non-ASCII bytes in strings, trailing text) is a parse failure.
struct Json {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> fields;
  std::vector<std::string> order;  // field names as written

  const Json& operator[](const std::string& key) const {
    static const Json missing;
    auto it = fields.find(key);
    return it == fields.end() ? missing : it->second;
  }
  const Json& operator[](size_t i) const { return items.at(i); }
  int Int() const { return static_cast<int>(number); }
};

// The same value, with object fields in the same order.
bool SameJson(const Json& a, const Json& b);

// nullopt for anything that is not exactly one JSON value.
std::optional<Json> ReadJson(const std::string& text);

}  // namespace ormelo::test
