// TOption: one command-line option as the parser knows it, and its two
// renderings (syntax summary and help entry).
//
// Option records are owned by the parser that registered them; callers hold
// POption pointers that stay valid as long as that parser lives.
#pragma once

#include <string>

namespace tandelo {

// Member order is significant: it is the option kind's ordinal.
enum TOptionType { oUnknown, oFlag, oSwitch, oParameter };

struct TOption {
  std::string Short;             // name after the prefix ("s" for -s); empty for a positional parameter
  std::string Long;              // long name, also after one prefix ("source"); empty for a positional parameter
  std::string ShortDescription;  // value name shown between angle brackets; empty for a flag
  std::string Description;       // help text
  TOptionType OptionType = oUnknown;
  bool Mandatory = false;
};

using POption = const TOption*;

// The option as the syntax line shows it, beginning with one space:
// " [-h <>]", " -s <database>", " <file>" for a mandatory positional one.
std::string OptionSyntax(const TOption& option);

// The option's help entry: its names, "[optional]" when it is not mandatory,
// then its description on a line of its own. Ends with CR LF.
std::string OptionHelp(const TOption& option);

}  // namespace tandelo
