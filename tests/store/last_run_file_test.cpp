// The small file beside the settings that remembers which program began in which minute: what
// it holds comes back as written, and anything else in its place means that nothing ran.

#include "store/last_run_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_system.h"

namespace veltrane::testing {
namespace {

// Must match the fake system's own settings folder, since the first test expects the record under
// exactly this path.
const std::string kFolder = "/home/tester/.config/veltrane/";
const std::string kPath = kFolder + kLastRunFileName;

const SystemTime kAt{2026, 12, 2, 15, 4, 59, 30, 0};  // Tuesday 2026-12-15 04:59:30

// A vector instead of the fixed-size array, so that the table below can shorten and lengthen the
// record.
std::vector<std::uint8_t> Image(const LastRun& run) {
  const auto image = LastRunImage(run);
  return {image.begin(), image.end()};
}

TEST(LastRunFile, WhatIsWrittenIsReadBackInTheSettingsFolderAlone) {
  FakeSystem fake;
  const LastRun run = LastRun::Of(10, kAt);

  ASSERT_TRUE(WriteLastRunFile(fake, run));

  EXPECT_EQ(ReadLastRunFile(fake), run);
  // Weekday, seconds and milliseconds of kAt are dropped: only the program, the date, the hour and
  // the minute make up a record.
  EXPECT_EQ(run, (LastRun{10, 2026, 12, 15, 4, 59}));
  // Nothing else is left behind, and the settings file is not touched.
  std::vector<std::string> paths;
  // Listed after the write has finished, so a temporary file that was not cleared away would
  // appear here as a second path.
  for (const auto& [path, file] : fake.files) paths.push_back(path);
  EXPECT_EQ(paths, std::vector<std::string>{kPath});
  EXPECT_EQ(fake.files[kPath].data.size(), kLastRunFileSize);
}

TEST(LastRunFile, TheDateIsPartOfTheMinute) {
  SystemTime nextDay = kAt;
  nextDay.wDay = 16;
  SystemTime nextYear = kAt;
  nextYear.wYear = 2027;
  SystemTime otherSecond = kAt;
  otherSecond.wSecond = 1;

  EXPECT_NE(LastRun::Of(1, kAt), LastRun::Of(1, nextDay));
  EXPECT_NE(LastRun::Of(1, kAt), LastRun::Of(1, nextYear));
  EXPECT_NE(LastRun::Of(1, kAt), LastRun::Of(2, kAt));
  // Second 30 and second 1 of 04:59 are the same run, which lets a start later in the same minute
  // recognise it.
  EXPECT_EQ(LastRun::Of(1, kAt), LastRun::Of(1, otherSecond));
}

// Each row puts something in the file's place that is not a record written by us.
TEST(LastRunFile, AnythingButOneWholeRecordIsNothingRan) {
  // Most rows derive from this valid record and spoil one thing, so a refusal can be traced to
  // that one thing.
  const std::vector<std::uint8_t> good = Image(LastRun::Of(3, kAt));
  const auto changed = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = good;
    bytes[at] = value;
    return bytes;
  };
  // A record that passes every check but one, with its check byte made right again.
  const auto rewritten = [](LastRun run) { return Image(run); };
  struct Case {
    const char* what;
    std::function<void(FakeSystem&)> place;
  };
  const auto file = [](std::vector<std::uint8_t> bytes) {
    // The inner lambda copies the bytes because it is called long after this parameter is gone.
    return [bytes](FakeSystem& fake) { fake.files[kPath].data = bytes; };
  };
  // The record's own bytes stay valid here, so only the surplus length can cause the refusal.
  std::vector<std::uint8_t> longer = good;
  longer.push_back(0);
  const std::vector<Case> cases = {
      {"no file", [](FakeSystem&) {}},
      {"empty", file({})},
      {"one byte short", file({good.begin(), good.end() - 1})},
      {"one byte long", file(longer)},
      {"the settings file's size", file(std::vector<std::uint8_t>(1281, 0))},
      {"another signature", file(changed(0, 'X'))},
      {"a flipped date byte", file(changed(8, static_cast<std::uint8_t>(good[8] ^ 1)))},
      {"a damaged check byte", file(changed(11, static_cast<std::uint8_t>(good[11] + 1)))},
      {"program 0", file(rewritten({0, 2026, 12, 15, 4, 59}))},
      {"program 11", file(rewritten({11, 2026, 12, 15, 4, 59}))},
      {"month 13", file(rewritten({3, 2026, 13, 15, 4, 59}))},
      {"day 0", file(rewritten({3, 2026, 12, 0, 4, 59}))},
      {"hour 24", file(rewritten({3, 2026, 12, 15, 24, 59}))},
      {"minute 60", file(rewritten({3, 2026, 12, 15, 4, 60}))},
      {"a folder", [](FakeSystem& fake) { fake.files[kPath].isDirectory = true; }},
      {"held by another program",
       [&](FakeSystem& fake) {
         // From here on the content is the good record; what must stop the read is the state of
         // the file or of its folder.
         fake.files[kPath].data = good;
         fake.files[kPath].heldByOther = true;
       }},
      {"another user's file",
       [&](FakeSystem& fake) {
         fake.files[kPath].data = good;
         fake.files[kPath].foreign = true;
       }},
      {"a settings place that may not be used",
       [&](FakeSystem& fake) {
         fake.files[kPath].data = good;
         fake.settingsRefusal = "the folder may be written by others";
       }},
      {"no settings folder",
       [&](FakeSystem& fake) {
         // The file stays where it was, but without a folder name the reader has no path to it.
         fake.files[kPath].data = good;
         fake.settingsDirectory.clear();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fake for each row, so that a refusal or a held file does not carry over into the next.
    FakeSystem fake;
    c.place(fake);
    EXPECT_EQ(ReadLastRunFile(fake), std::nullopt);
  }
  // The table's good record itself is read, so that each row fails for its own reason.
  FakeSystem fake;
  // Without this check a reader that refused everything would pass the whole table.
  file(good)(fake);
  EXPECT_EQ(ReadLastRunFile(fake), LastRun::Of(3, kAt));
}

TEST(LastRunFile, APlaceThatMayNotHoldThePlanIsNeverWritten) {
  FakeSystem refused;
  refused.settingsRefusal = "the folder may be written by others";
  FakeSystem unknown;
  unknown.settingsDirectory.clear();

  EXPECT_FALSE(WriteLastRunFile(refused, LastRun::Of(1, kAt)));
  EXPECT_FALSE(WriteLastRunFile(unknown, LastRun::Of(1, kAt)));

  EXPECT_TRUE(refused.files.empty());
  // The refusal has to come before the first attempt to create a file, so not even a temporary one
  // appears in such a folder.
  EXPECT_TRUE(refused.callsStartingWith("CreateFileA").empty());
  EXPECT_TRUE(unknown.files.empty());
}

TEST(LastRunFile, AFailedWriteLeavesTheOldRecordWholeAndNoTemporaryFile) {
  FakeSystem fake;
  ASSERT_TRUE(WriteLastRunFile(fake, LastRun::Of(1, kAt)));

  // Each name is a step that can fail while the record is written. The steps share one fake, so
  // record 1 must survive all three failures in turn, not just the first.
  for (const char* failing : {"ReplaceFileA", "FlushFileBuffers", "WriteFile"}) {
    SCOPED_TRACE(failing);
    fake.failOnce(failing);
    EXPECT_FALSE(WriteLastRunFile(fake, LastRun::Of(2, kAt)));
    EXPECT_EQ(ReadLastRunFile(fake), LastRun::Of(1, kAt));
    // One file means the record alone: the temporary file has to be removed on the failing path as
    // well.
    EXPECT_EQ(fake.files.size(), 1u);
  }
}

TEST(LastRunFile, ATemporaryNameLeftTakenIsClearedAndTheRecordWritten) {
  const std::vector<std::pair<const char*, std::function<void(FakeSystem::File&)>>> cases = {
      {"a file a killed run left, not ours", [](FakeSystem::File& file) { file.foreign = true; }},
      {"an empty folder", [](FakeSystem::File& file) { file.isDirectory = true; }},
  };
  for (const auto& [what, leave] : cases) {
    SCOPED_TRACE(what);
    FakeSystem fake;
    // Looking up the missing name creates the entry, so the temporary name is already taken when
    // the write begins.
    leave(fake.files[kPath + ".tmp"]);

    EXPECT_TRUE(WriteLastRunFile(fake, LastRun::Of(4, kAt)));

    EXPECT_EQ(ReadLastRunFile(fake), LastRun::Of(4, kAt));
    // The leftover must neither block the write nor remain after it; otherwise the next write
    // would meet it again.
    EXPECT_EQ(fake.files.count(kPath + ".tmp"), 0u);
  }
}

}  // namespace
}  // namespace veltrane::testing
