// Parses delay values: plain milliseconds ("250") or Go-style durations ("200ms", "1m30s").
#pragma once

#include <optional>
#include <string_view>

#include "emulator/options.h"

namespace ko::emulator {

// Returns the duration, or nothing when the text is not a valid non-negative duration.
std::optional<Millis> ParseDuration(std::string_view text);

// Formats a duration in milliseconds as "<n>ms".
std::string FormatDuration(Millis d);

}  // namespace ko::emulator
