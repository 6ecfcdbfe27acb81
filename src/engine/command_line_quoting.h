#pragma once

#include <string>
#include <string_view>

namespace veltrane {

// One part of a Windows command line, quoted so that CommandLineToArgvW and the C runtime read
// it back as exactly that part: unchanged without blank, tab or quote, else in quotes.
std::string QuoteCommandLineArgument(std::string_view part);

}  // namespace veltrane
