/*
 * Follows an automatic logon and its way back: the restore line that PrepareAutoLogon leaves under
 * the run-once key goes to RunLogonRestore, which must put the Winlogon values back byte for byte.
 * Both work on one FakeSystem, whose registry holds the values and the line between them. The
 * other tests pass hand-written lines to RunLogonRestore and check its result code, its error text
 * and the registry afterwards.
 */
#include "engine/logon_restore.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/command_line_quoting.h"
#include "engine_test_support.h"

namespace veltrane::testing {
namespace {

class LogonRestore : public ::testing::Test {
 protected:
  LogonRestore() {
    // PrepareAutoLogon writes nothing on the NT family, so without this platform there would be no
    // line to restore from.
    fake.platformId = kWin32Windows;
    // Naming a key creates it empty; the code under test opens keys but does not create them.
    fake.registry[kWinlogonKey];
    fake.registry[kRunOnceKey];
  }

  // The Winlogon value as it stands: none when absent, else its bytes with the ending zero.
  std::optional<std::vector<std::uint8_t>> Value(const std::string& name) {
    const auto& values = fake.registry[kWinlogonKey];
    // Names are stored in lower case, so callers must pass them that way: "DefaultUserName" would
    // find nothing.
    const auto value = values.find(name);
    if (value == values.end()) return std::nullopt;
    return value->second.data;
  }

  void SetOld(const char* name, const std::optional<std::string>& text) {
    // None leaves the value absent, which differs from an empty text: the restore must remove the
    // one and rewrite the other.
    if (text) fake.setRegText(kWinlogonKey, name, *text);
  }

  FakeSystem fake;
  TAlarm alarm{fake};
};

struct RoundTripCase {
  const char* name;
  std::string executablePath;
  std::optional<std::string> oldUserName;  // none: no such value before
  std::optional<std::string> oldPassword;
};

// The flags in the line, not the texts, must tell whether a value existed: a real user name "xxxx"
// has to survive, although the lines further down carry xxxx in the place of a missing value.
const RoundTripCase kRoundTripCases[] = {
    {"BothPlain", "/opt/veltrane/veltrane", "guest", "pw"},
    {"NeitherExisted", "/opt/veltrane/veltrane", std::nullopt, std::nullopt},
    {"OnlyUserName", "/opt/veltrane/veltrane", "guest", std::nullopt},
    {"OnlyPassword", "/opt/veltrane/veltrane", std::nullopt, "pw"},
    {"BothEmpty", "/opt/veltrane/veltrane", "", ""},
    {"Blanks", "/opt/my tools/veltrane", "old user", " lead and trail "},
    {"Tabs", "/opt/veltrane/veltrane", "a\tb", "\t"},
    {"Quotes", "/opt/veltrane/veltrane", R"(say "hi")", R"(")"},
    {"DoubledQuotes", "/opt/veltrane/veltrane", R"("")", R"(a""b)"},
    {"Backslashes", "/opt/veltrane/veltrane", R"(DOMAIN\user)", R"(\\server\share\)"},
    {"BackslashesBeforeQuotes", "/opt/veltrane/veltrane", R"(a\"b)", R"(a\\" \)"},
    {"TextThatReadsLikeTheMissingMark", "/opt/veltrane/veltrane", "xxxx", std::nullopt},
    {"LooksLikeAFlag", "/opt/veltrane/veltrane", "1", "0"},
};

void PrintTo(const RoundTripCase& c, std::ostream* out) {
  *out << c.name;
}

class RoundTripTable : public LogonRestore, public ::testing::WithParamInterface<RoundTripCase> {};

// The engine writes the restore line, the utility reads it back: every value comes back as it
// was, and every value that did not exist is gone again.
TEST_P(RoundTripTable, RestoreLinePutsTheOldValuesBack) {
  const RoundTripCase& c = GetParam();
  fake.executablePath = c.executablePath;
  SetOld("DefaultUserName", c.oldUserName);
  SetOld("DefaultPassword", c.oldPassword);
  // Taken before PrepareAutoLogon overwrites them, and as raw bytes, so that a lost ending zero or
  // an empty value in the place of an absent one shows.
  const auto userNameBefore = Value("defaultusername");
  const auto passwordBefore = Value("defaultpassword");
  ShutdownProgram program;
  program.UserName.assign("alice");
  program.Password.assign(TAlarm::ScramblePassword("alice", "new pw"));
  program.AutoLogon = 1;
  alarm.PutProgram(1, program);
  alarm.SelectProgram(1);

  ASSERT_EQ(alarm.PrepareAutoLogon(), "");
  // Proves the values really changed; otherwise the comparison at the end would hold even if the
  // restore did nothing.
  ASSERT_EQ(fake.regText(kWinlogonKey, "DefaultUserName"), "alice");
  const std::string line = fake.regText(kRunOnceKey, "VRN");
  // The program path must come back as one piece: "/opt/my tools/veltrane" gives "/opt/my
  // tools/VRNUtil.exe", with no break at the blank.
  ASSERT_EQ(SplitCommandLine(line).front(), ExecutableDirectory(fake) + "VRNUtil.exe");

  std::string errorLine;
  EXPECT_EQ(RunLogonRestore(fake, line, errorLine), 0) << line;
  EXPECT_EQ(errorLine, "");
  EXPECT_EQ(Value("defaultusername"), userNameBefore) << line;
  EXPECT_EQ(Value("defaultpassword"), passwordBefore) << line;
}

INSTANTIATE_TEST_SUITE_P(Table, RoundTripTable, ::testing::ValuesIn(kRoundTripCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadLineCase {
  const char* name;
  const char* line;
  const char* errorStart;
};

// The program name is not counted as an argument. A quoted empty text is, so that line fails on
// its flag and not on the number, and " 1" is not trimmed to 1.
const BadLineCase kBadLines[] = {
    {"NoArguments", "VRNUtil.exe", "VRNUtil: expected 4 arguments"},
    {"EmptyLine", "", "VRNUtil: expected 4 arguments"},
    {"ThreeArguments", "VRNUtil.exe 1 1 guest", "VRNUtil: expected 4 arguments"},
    {"FiveArguments", "VRNUtil.exe 1 1 guest pw extra", "VRNUtil: expected 4 arguments"},
    {"FirstFlagNotABit", "VRNUtil.exe 2 1 guest pw", "VRNUtil: argument 1 must be 0 or 1"},
    {"SecondFlagAWord", "VRNUtil.exe 1 yes guest pw", "VRNUtil: argument 2 must be 0 or 1"},
    {"FlagEmpty", R"(VRNUtil.exe "" 0 guest pw)", "VRNUtil: argument 1 must be 0 or 1"},
    {"FlagWithBlank", R"(VRNUtil.exe " 1" 0 guest pw)", "VRNUtil: argument 1 must be 0 or 1"},
};

void PrintTo(const BadLineCase& c, std::ostream* out) {
  *out << c.name;
}

class BadLineTable : public LogonRestore, public ::testing::WithParamInterface<BadLineCase> {};

TEST_P(BadLineTable, ChangesNothingAndSaysWhyOnOneLine) {
  const BadLineCase& c = GetParam();
  fake.setRegText(kWinlogonKey, "DefaultUserName", "alice");
  const auto before = fake.registry;

  std::string errorLine;
  EXPECT_NE(RunLogonRestore(fake, c.line, errorLine), 0);

  EXPECT_EQ(errorLine.rfind(c.errorStart, 0), 0u) << errorLine;
  EXPECT_EQ(errorLine.find('\n'), std::string::npos);
  // The line is judged before the registry is touched: not even an open call may appear.
  EXPECT_TRUE(fake.callsStartingWith("Reg").empty());
  EXPECT_EQ(fake.registry.size(), before.size());
  EXPECT_EQ(fake.regText(kWinlogonKey, "DefaultUserName"), "alice");
}

INSTANTIATE_TEST_SUITE_P(Table, BadLineTable, ::testing::ValuesIn(kBadLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogonRestore, MissingKeyIsFineWhenNothingExistedAndIsNeverCreated) {
  fake.registry.erase(kWinlogonKey);
  std::string errorLine;

  EXPECT_EQ(RunLogonRestore(fake, "VRNUtil.exe 0 0 xxxx xxxx", errorLine), 0);
  // Flag 1 asks for a value to be written, which needs the key, so here its absence is an error.
  EXPECT_NE(RunLogonRestore(fake, "VRNUtil.exe 1 0 guest xxxx", errorLine), 0);

  EXPECT_NE(errorLine.find("Winlogon"), std::string::npos) << errorLine;
  EXPECT_EQ(fake.registry.count(kWinlogonKey), 0u);
}

TEST_F(LogonRestore, FailedWriteEndsWithTheValuesName) {
  fake.fail("RegSetValueExA(DefaultPassword)");
  std::string errorLine;

  EXPECT_EQ(RunLogonRestore(fake, "VRNUtil.exe 1 1 guest pw", errorLine), 1);

  EXPECT_NE(errorLine.find("'DefaultPassword'"), std::string::npos) << errorLine;
  // The key opened for the writes must be closed once on the failing path too.
  EXPECT_EQ(fake.callsStartingWith("RegCloseKey").size(), 1u);
}

}  // namespace
}  // namespace veltrane::testing
