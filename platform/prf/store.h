// The contents of a profile in memory and its text form on disk:
//
//   ; comment
//   [application]
//   KEY="text"
//   DATA=<4b000000>
//
// Names and strings escape bytes that would break the line structure as %XX;
// bytes of data are hexadecimal. A line that does not parse is dropped on its
// own, and so are the keys under an application line that does not parse.
#pragma once

#include <map>
#include <string>

namespace pm::prf {

struct Value {
    bool isString = false; // strings are stored without their terminating NUL
    std::string bytes;
};

using Keys = std::map<std::string, Value>;
using Store = std::map<std::string, Keys>;

Store parse(const std::string& text);
std::string serialize(const Store& store);

} // namespace pm::prf
