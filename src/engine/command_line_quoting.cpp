#include "engine/command_line_quoting.h"

#include <cstddef>
#include <string>
#include <vector>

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

namespace veltrane {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> parts;
  if (line.empty()) return parts;

  // The program's name knows no escapes: a path holds no quote, and may end in a backslash.
  std::size_t i = 0;
  std::string program;
  if (line[0] == '"') {
    for (i = 1; i < line.size() && line[i] != '"'; ++i) program += line[i];
    if (i < line.size()) ++i;
  } else {
    for (; i < line.size() && !IsBlank(line[i]); ++i) program += line[i];
  }
  parts.push_back(program);

  for (;;) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) return parts;
    std::string part;
    // 1 inside quotes, 0 outside; a run of quotes counts them, and every third one of a run
    // stands for a quote character.
    int quotes = 0;
    while (i < line.size() && (quotes != 0 || !IsBlank(line[i]))) {
      if (line[i] == '\\') {
        std::size_t backslashes = 0;
        while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
        if (i < line.size() && line[i] == '"') {
          part.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) {
            part += '"';
            ++i;
          }
        } else {
          part.append(backslashes, '\\');
        }
      } else if (line[i] == '"') {
        ++quotes;
        ++i;
        while (i < line.size() && line[i] == '"') {
          if (++quotes == 3) {
            part += '"';
            quotes = 0;
          }
          ++i;
        }
        if (quotes == 2) quotes = 0;
      } else {
        part += line[i++];
      }
    }
    parts.push_back(part);
  }
}

}  // namespace veltrane
