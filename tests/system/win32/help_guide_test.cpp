#include "system/win32/help_guide.h"

#include <gtest/gtest.h>

#include <string>

#include "system/win32/windows_api.h"

// shellapi.h builds on the types of windows.h.
#include <shellapi.h>
#include "windows_test_support.h"

namespace veltrane {
namespace {

using testing::ReadWholeFile;
using testing::TestBinaryDirectory;

// The guide beside the programs of the build, as it is shipped beside veltrane.exe.
std::string Guide() {
  return TestBinaryDirectory() + "VELTRANE.HLP";
}

TEST(HelpGuide, CopyForTheBrowserIsTheGuideUnderAnHtmlNameInTheTempFolder) {
  const std::string copy = CopyGuideForBrowser(Guide());
  ASSERT_FALSE(copy.empty());

  char temporary[MAX_PATH + 1] = {};
  ::GetTempPathA(MAX_PATH, temporary);
  EXPECT_EQ(copy.rfind(temporary, 0), 0u) << copy;
  EXPECT_EQ(copy.substr(copy.size() - 5), ".html");
  const auto guide = ReadWholeFile(Guide());
  ASSERT_GT(guide.size(), 100u);
  EXPECT_EQ(ReadWholeFile(copy), guide);
  ::DeleteFileA(copy.c_str());
}

TEST(HelpGuide, MissingGuideGivesNoCopyAndIsNotShown) {
  const std::string missing = TestBinaryDirectory() + "NO_SUCH.HLP";
  EXPECT_EQ(CopyGuideForBrowser(missing), "");
  bool opened = false;
  EXPECT_NE(ShowGuide(missing,
                      [&opened](const std::string&) {
                        opened = true;
                        return std::intptr_t{42};
                      }),
            "");
  EXPECT_FALSE(opened);
}

// The copy goes to the program for .html files; where there is none the user is told so,
// not that the guide is missing; the end of the run leaves no copy behind.
TEST(HelpGuide, TheCopyIsOpenedOrWhyNotIsToldAndTheEndRemovesIt) {
  struct Case {
    std::intptr_t answer;
    const char* told;  // a part of what the user reads; "" for shown
  };
  const Case cases[] = {
      {42, ""},
      {SE_ERR_NOASSOC, "no program is set to open .html files"},
      {SE_ERR_ASSOCINCOMPLETE, "no program is set to open .html files"},
      {SE_ERR_ACCESSDENIED, "access denied"},
      {ERROR_FILE_NOT_FOUND, "(error 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::string given;
    const std::string told = ShowGuide(Guide(), [&](const std::string& path) {
      given = path;
      return c.answer;
    });
    EXPECT_EQ(given.substr(given.size() - 5), ".html") << given;
    if (*c.told == '\0') {
      EXPECT_EQ(told, "");
    } else {
      EXPECT_NE(told.find(c.told), std::string::npos) << told;
    }
    EXPECT_EQ(ReadWholeFile(given), ReadWholeFile(Guide()));
    RemoveGuideCopy();
    EXPECT_EQ(::GetFileAttributesA(given.c_str()), INVALID_FILE_ATTRIBUTES) << "copy left behind";
  }
}

}  // namespace
}  // namespace veltrane
