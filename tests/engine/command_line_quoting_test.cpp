#include "engine/command_line_quoting.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace veltrane {
namespace {

// The splitting rules of CommandLineToArgvW and the C runtime for arguments after the first:
// 2n backslashes before a quote give n and the quote toggles quoting, 2n+1 give n and a
// literal quote, other backslashes are literal, "" inside quotes is a literal quote.
std::vector<std::string> SplitCommandLine(std::string_view line) {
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

struct QuoteCase {
  const char* part;
  const char* quoted;
};

const QuoteCase kQuoteCases[] = {
    {R"(C:\Tools\VRNUtil.exe)", R"(C:\Tools\VRNUtil.exe)"},
    {"guest", "guest"},
    {"xxxx", "xxxx"},
    {R"(\\server\share)", R"(\\server\share)"},
    {"", R"("")"},
    {"old user", R"("old user")"},
    {"a\tb", "\"a\tb\""},
    {R"(C:\Program Files\Veltrane\VRNUtil.exe)", R"("C:\Program Files\Veltrane\VRNUtil.exe")"},
    {R"(say "hi")", R"("say \"hi\"")"},
    {R"(a"b)", R"("a\"b")"},
    {R"(a\"b)", R"("a\\\"b")"},
    {R"(ends in \)", R"("ends in \\")"},
    {R"(two \\)", R"("two \\\\")"},
    {R"(\)", R"(\)"},
    {R"(")", R"("\"")"},
};

TEST(QuoteCommandLineArgument, QuotesOnlyWhereNeededAndSplitsBackToThePart) {
  for (const QuoteCase& c : kQuoteCases) {
    SCOPED_TRACE(c.part);
    const std::string quoted = QuoteCommandLineArgument(c.part);
    EXPECT_EQ(quoted, c.quoted);
    EXPECT_EQ(SplitCommandLine("x " + quoted + " y"), (std::vector<std::string>{"x", c.part, "y"}));
  }
}

}  // namespace
}  // namespace veltrane
