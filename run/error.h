#pragma once

#include <stdexcept>
#include <string>

namespace ormelo {

enum class ErrorKind {
  Usage,     // the options do not make a run
  File,      // a file cannot be read or written, or its content is wrong
  Refused,   // the machine cannot be run as asked (a reset state it lacks)
  Internal,  // a defect: the optimum failed its own check
};

// Every error a run reports. what() is one printable line; where() is
// "line N: " for a batch line, else empty.
class RunError : public std::runtime_error {
 public:
  RunError(ErrorKind kind, const std::string& message, std::string where = {})
      : std::runtime_error(message), kind_(kind), where_(std::move(where)) {}
  ErrorKind kind() const { return kind_; }
  const std::string& where() const { return where_; }

 private:
  ErrorKind kind_;
  std::string where_;
};

}  // namespace ormelo
