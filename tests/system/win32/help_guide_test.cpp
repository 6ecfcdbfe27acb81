#include "system/win32/help_guide.h"

#include <gtest/gtest.h>

#include <string>

#include "system/win32/windows_api.h"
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
  EXPECT_FALSE(ShowGuide(missing));
}

}  // namespace
}  // namespace veltrane
