/*
 * Checks how a part is quoted for a Windows command line and how such a line is split again. One
 * table pairs parts with their quoted form, the other pairs lines with the parts they must give.
 * The first test also splits each quoted part back, which holds the two functions to each other.
 * On Windows both tables are put to CommandLineToArgvW too, so the expected values don't rest on
 * SplitCommandLine alone.
 */
#include "engine/command_line_quoting.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// shellapi.h builds on the types of windows.h.
#include <shellapi.h>
#endif

#include <string>
#include <string_view>
#include <vector>

namespace veltrane {
namespace {

struct QuoteCase {
  const char* part;
  const char* quoted;
};

// Blanks, tabs, quotes or an empty part call for quoting; backslashes alone don't. Backslashes
// double only before a quote, the closing one included: a\"b becomes "a\\\"b".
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
    // The part stands second because the first word follows the program name's rules, where a
    // backslash escapes nothing. The y shows that the part ends where it should.
    EXPECT_EQ(SplitCommandLine("x " + quoted + " y"), (std::vector<std::string>{"x", c.part, "y"}));
  }
}

struct SplitCase {
  const char* name;
  const char* line;
  std::vector<std::string> parts;
};

// In p "a""b c" the doubled quote gives one literal quote and ends the quoting, so the blank after
// b splits; the quote after c opens an empty run.
const SplitCase kSplitCases[] = {
    {"PlainWords", "prog a b", {"prog", "a", "b"}},
    {"BlanksAndTabsBetween", "prog \t a\t\tb  ", {"prog", "a", "b"}},
    {"QuotedProgramWithBlank",
     R"("C:\My Tools\VRNUtil.exe" 1)",
     {R"(C:\My Tools\VRNUtil.exe)", "1"}},
    {"ProgramNameTakesNoEscapes", R"("C:\dir\" x)", {R"(C:\dir\)", "x"}},
    {"ProgramNameEndsAtItsQuote", R"("a"b c)", {"a", "b", "c"}},
    {"LeadingBlankGivesEmptyProgram", " a", {"", "a"}},
    {"EmptyQuotedArgument", R"(p "" x)", {"p", "", "x"}},
    {"EmptyLastArgument", R"(p x "")", {"p", "x", ""}},
    {"QuotesInsideAWord", R"(p a"b c"d)", {"p", "ab cd"}},
    {"BackslashesWithoutQuoteAreLiteral", R"(p a\\b\)", {"p", R"(a\\b\)"}},
    {"EvenBackslashesBeforeQuote", R"(p "a\\" b)", {"p", R"(a\)", "b"}},
    {"OddBackslashesBeforeQuote", R"(p a\\\"b)", {"p", R"(a\"b)"}},
    {"DoubledQuoteInsideQuotesEndsThem", R"(p "a""b c")", {"p", R"(a"b)", "c"}},
    {"TripleQuoteOutsideIsOneQuote", R"(p """a b)", {"p", R"("a)", "b"}},
    {"UnclosedQuoteRunsToTheEnd", R"(p "a b)", {"p", "a b"}},
    {"NothingButTheProgram", "prog", {"prog"}},
};

TEST(SplitCommandLine, FollowsTheWindowsRules) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitCommandLine(c.line), c.parts);
  }
}

#ifdef _WIN32
// The parts as the system's own CommandLineToArgvW gives them (ASCII lines only).
std::vector<std::string> SystemSplit(const std::string& line) {
  const std::wstring wide(line.begin(), line.end());
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(wide.c_str(), &count);
  std::vector<std::string> parts;
  for (int i = 0; i < count; ++i) {
    const std::wstring part = arguments[i];
    parts.emplace_back(part.begin(), part.end());
  }
  // The array and its strings are one block, so one LocalFree releases them, after the loop has
  // copied them.
  LocalFree(arguments);
  return parts;
}

TEST(SplitCommandLine, AgreesWithCommandLineToArgvW) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SystemSplit(c.line), c.parts);
  }
  for (const QuoteCase& c : kQuoteCases) {
    SCOPED_TRACE(c.part);
    EXPECT_EQ(SystemSplit("x " + QuoteCommandLineArgument(c.part) + " y"),
              (std::vector<std::string>{"x", c.part, "y"}));
  }
}
#endif

}  // namespace
}  // namespace veltrane
