// The errors the option parser raises while reading the command line. Their
// messages are French and meant to be shown to the user as they are.
#pragma once

#include <stdexcept>

namespace tandelo {

// A command line the parser cannot read: an unknown option, a switch without
// its value, a word no positional parameter takes.
class EGetOptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An option given where the current parse state cannot take it (a positional
// parameter named like an option).
class EGetOptErrorState : public EGetOptError {
 public:
  using EGetOptError::EGetOptError;
};

}  // namespace tandelo
