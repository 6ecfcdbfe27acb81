#include "engine/command_line_quoting.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/windows_command_line.h"

namespace veltrane {
namespace {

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
    EXPECT_EQ(testing::SplitArguments("x " + quoted + " y"),
              (std::vector<std::string>{"x", c.part, "y"}));
  }
}

}  // namespace
}  // namespace veltrane
