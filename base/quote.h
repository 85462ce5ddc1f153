#pragma once
// Double-quoted text literals for messages, e.g. `(request "Not Found")`.

#include <string>

namespace base {

// `s` in double quotes with \" \\ \n \t etc. escaped, control and non-printable characters
// as \xNN, \uNNNN or \UNNNNNNNN, and bytes that are not UTF-8 as \xNN.
std::string QuoteString(const std::string& s);

// The detailed form of an error message: &errors.errorString{s:"<message>"}.
std::string DetailedError(const std::string& message);

}  // namespace base
