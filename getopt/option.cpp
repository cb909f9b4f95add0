#include "getopt/option.h"

namespace tandelo {

std::string OptionSyntax(const TOption& option) {
  std::string text = " ";
  if (!option.Mandatory) text += "[";
  if (option.OptionType != oParameter)
    text += "-" + (option.Short.empty() ? option.Long : option.Short) + " ";
  // A flag keeps its empty pair of brackets: the syntax line has always
  // shown flags that way.
  text += "<" + option.ShortDescription + ">";
  if (!option.Mandatory) text += "]";
  return text;
}

std::string OptionHelp(const TOption& option) {
  std::string text = " ";
  if (option.OptionType != oParameter) {
    if (!option.Short.empty()) text += "-" + option.Short;
    if (!option.Short.empty() && !option.Long.empty()) text += ", ";
    if (!option.Long.empty()) text += "-" + option.Long;
  }
  if (!option.Mandatory) text += "\t[optional]";
  text += "\r\n\t" + option.Description + "\r\n";
  return text;
}

}  // namespace tandelo
