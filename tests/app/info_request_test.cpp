/*
 * Checks InfoRequestAnswer, which turns the arguments into a help text, a version text, or nothing
 * when none of them asks a question. The table test reduces each answer to its kind, so it fixes
 * which arguments count and which comes first. The other two tests look at the wording, with the
 * version taken from kApplicationTitle.
 */
#include "app/info_request.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"

namespace veltrane {
namespace {

enum class Answer { kNone, kHelp, kVersion };

// Text that does not begin with the usage line counts as the version here; its exact wording is
// compared in VersionIsTheProgramsOwn.
Answer Kind(const std::optional<std::string>& answer) {
  if (!answer) return Answer::kNone;
  return answer->starts_with("Usage: veltrane") ? Answer::kHelp : Answer::kVersion;
}

TEST(InfoRequestAnswer, AnswersOnlyTheTwoQuestions) {
  struct Case {
    std::vector<std::string> args;
    Answer expected;
  };
  const Case cases[] = {
      {{}, Answer::kNone},
      {{"--help"}, Answer::kHelp},
      {{"--version"}, Answer::kVersion},
      // The first question asked decides.
      {{"--version", "--help"}, Answer::kVersion},
      {{"--help", "--version"}, Answer::kHelp},
      // Asked after a program number, still a question: nothing runs.
      {{"3", "--help"}, Answer::kHelp},
      // Program numbers and everything else keep their meaning.
      {{"3"}, Answer::kNone},
      {{"11"}, Answer::kNone},
      {{"-h"}, Answer::kNone},
      {{"-help"}, Answer::kNone},
      {{"--HELP"}, Answer::kNone},
      {{"--help=1"}, Answer::kNone},
      {{"--versions"}, Answer::kNone},
      {{"help"}, Answer::kNone},
      {{"/?"}, Answer::kNone},
      {{""}, Answer::kNone},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The brackets tell an empty argument, shown as [], from no argument at all.
    for (const std::string& arg : c.args) shown += "[" + arg + "]";
    EXPECT_EQ(Kind(InfoRequestAnswer(c.args)), c.expected) << shown;
  }
}

TEST(InfoRequestAnswer, VersionIsTheProgramsOwn) {
  // The title carries the version the rest of the program shows ("Veltrane 2.0.2").
  const std::string_view title = kApplicationTitle;
  // The space stands at index 8 of "Veltrane 2.0.2", so the text from index 9, "2.0.2", is left.
  const std::string version(title.substr(title.find(' ') + 1));
  EXPECT_EQ(InfoRequestAnswer({"--version"}), "veltrane " + version + "\n");
}

TEST(InfoRequestAnswer, HelpNamesTheCommandLineAndTheSettingsFile) {
  const std::optional<std::string> help = InfoRequestAnswer({"--help"});
  ASSERT_TRUE(help.has_value());
  EXPECT_TRUE(help->ends_with("\n"));
  for (const char* part : {"Usage: veltrane [PROGRAM]", "from 1 to 10", "--help", "--version",
                           "~/.config/veltrane/VRN20.VRN", "veltrane(1)"}) {
    EXPECT_NE(help->find(part), std::string::npos) << part;
  }
  // Fits a terminal of 80 columns.
  std::size_t start = 0;
  // Measures line by line without the newline: "ab\ncd\n" gives 0 to 2, then 3 to 5, and start 6
  // ends the loop. It relies on the text ending in a newline.
  while (start < help->size()) {
    const std::size_t end = help->find('\n', start);
    EXPECT_LE(end - start, 80u) << help->substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
}  // namespace veltrane
