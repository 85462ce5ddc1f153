#pragma once
// Log lines of the serving layer: one write per line to standard error.

#include <string>

namespace plugin {

// Writes "<level> <message>\n" to standard error, e.g. ServeLog("[INFO]", "...").
void ServeLog(const char* level, const std::string& message);

}  // namespace plugin
