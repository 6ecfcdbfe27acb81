#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

// One part of a Windows command line, quoted so that CommandLineToArgvW and the C runtime read
// it back as exactly that part: unchanged without blank, tab or quote, else in quotes.
std::string QuoteCommandLineArgument(std::string_view part);

// A Windows command line split into its parts as CommandLineToArgvW splits it: the program's
// name up to the next quote or blank, then the arguments with the backslash and quote rules
// that QuoteCommandLineArgument writes for.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace veltrane
