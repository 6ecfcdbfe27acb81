#include "engine/command_line_quoting.h"

#include <cstddef>

namespace veltrane {

std::string QuoteCommandLineArgument(std::string_view part) {
  if (!part.empty() && part.find_first_of(" \t\"") == std::string_view::npos)
    return std::string(part);

  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : part) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only before a quote; there they are doubled.
    if (c == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    quoted += c;
    backslashes = 0;
  }
  // The closing quote follows, so trailing backslashes must be doubled too.
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

}  // namespace veltrane
