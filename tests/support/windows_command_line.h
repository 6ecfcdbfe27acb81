#pragma once

// How Windows splits a command line into its parts, written from the documented rules of
// CommandLineToArgvW and the C runtime, as a reference for the tests.

#include <string>
#include <string_view>
#include <vector>

namespace veltrane::testing {

// The program name, the first part: up to the next quote when it starts with one, else up to
// the first blank or tab. Backslashes mean nothing here.
inline std::string SplitProgramName(std::string_view line, std::size_t& next) {
  std::string name;
  std::size_t i = 0;
  if (i < line.size() && line[i] == '"') {
    ++i;
    while (i < line.size() && line[i] != '"') name += line[i++];
    if (i < line.size()) ++i;
  } else {
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') name += line[i++];
  }
  next = i;
  return name;
}

// The parts after the program name: 2n backslashes before a quote give n and the quote
// toggles quoting, 2n+1 give n and a literal quote, other backslashes are literal, "" inside
// quotes is a literal quote.
inline std::vector<std::string> SplitArguments(std::string_view line) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) return parts;
    std::string part;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      if (line[i] == '\\') {
        std::size_t count = 0;
        while (i < line.size() && line[i] == '\\') ++count, ++i;
        if (i < line.size() && line[i] == '"') {
          part.append(count / 2, '\\');
          if (count % 2 == 1) part += '"', ++i;
        } else {
          part.append(count, '\\');
        }
      } else if (line[i] == '"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          part += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        part += line[i++];
      }
    }
    parts.push_back(part);
  }
}

// A whole command line: the program name, then its arguments.
inline std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::size_t next = 0;
  std::vector<std::string> parts{SplitProgramName(line, next)};
  for (std::string& part : SplitArguments(line.substr(next))) parts.push_back(std::move(part));
  return parts;
}

}  // namespace veltrane::testing
