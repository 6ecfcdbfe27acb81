#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "store/alarm.h"
#include "store/settings_image_pattern.h"
#include "support/fake_system.h"

namespace veltrane {
namespace {

using testing::FakeSystem;
using testing::PatternImage;
using testing::SettingsImageBytes;

using Bytes = std::vector<std::uint8_t>;

const std::string kPath = "/home/tester/.config/veltrane/VRN20.VRN";
// Where earlier versions kept the file: beside the executable.
const std::string kFormerPath = "/opt/veltrane/VRN20.VRN";

Bytes ToBytes(const SettingsImageBytes& image) {
  return Bytes(image.begin(), image.end());
}

// A way the settings file can be out of reach.
struct OutOfReach {
  const char* name;
  void (*prepare)(FakeSystem&);
};

class SettingsFileTest : public ::testing::Test {
 protected:
  void putFile(const Bytes& data) { system.files[kPath].data = data; }
  // A store whose every byte differs from zero and from PatternImage(1).
  TAlarm filledStore(std::uint8_t seed) {
    TAlarm alarm(system);
    const auto image = PatternImage(seed);
    alarm.OverlaySettingsImage(image.data(), image.size());
    return alarm;
  }

  FakeSystem system;
};

TEST_F(SettingsFileTest, SaveThenLoadKeepsEveryByte) {
  const auto image = PatternImage(1);
  filledStore(1).SaveSettings();
  EXPECT_EQ(system.files[kPath].data, ToBytes(image));

  TAlarm loaded(system);
  loaded.LoadSettings();
  EXPECT_EQ(loaded.SettingsImage(), image);
  // Read through the store's own operations, so that the layout is checked on its own.
  for (std::int32_t n = 1; n <= kProgramCount; ++n) {
    ShutdownProgram program;
    loaded.GetProgram(n, program);
    EXPECT_EQ(std::memcmp(&program, image.data() + 101 * (n - 1), 101), 0) << "program " << n;
  }
  EXPECT_TRUE(loaded.StartMinimized());
  EXPECT_TRUE(loaded.DisableHints());
}

TEST_F(SettingsFileTest, FileLengthDecidesHowMuchIsLoaded) {
  const auto file = PatternImage(1);
  const auto before = PatternImage(2);
  for (const std::size_t length : {0u, 1u, 1000u, 1010u, 1270u, 1271u, 1281u, 2000u}) {
    Bytes data(file.begin(), file.begin() + std::min(length, file.size()));
    data.resize(length, 0xEE);
    const std::size_t covered = std::min(length, kSettingsFileSize);

    for (const bool fresh : {true, false}) {
      system.files.clear();
      putFile(data);
      TAlarm alarm(system);
      if (!fresh) alarm.OverlaySettingsImage(before.data(), before.size());
      alarm.LoadSettings();

      SettingsImageBytes expected = fresh ? SettingsImageBytes{} : before;
      std::copy_n(file.begin(), covered, expected.begin());
      EXPECT_EQ(alarm.SettingsImage(), expected) << length << " bytes, fresh " << fresh;

      alarm.SaveSettings();
      EXPECT_EQ(system.files[kPath].data, ToBytes(expected)) << length << " bytes saved";
    }
  }
}

// A read the disk cuts short, after which the next ones deliver again: what came after the gap
// would land in the wrong places, so nothing of the file is taken, nor saved over it.
TEST_F(SettingsFileTest, ReadCutShortWithMoreAfterItLoadsNothing) {
  struct Case {
    const char* read;
    std::size_t delivered;  // bytes of it that came before the error
  };
  const Case cases[] = {
      {"ReadFile(1010)", 1},  {"ReadFile(1010)", 500}, {"ReadFile(1010)", 1009},
      {"ReadFile(256)", 100}, {"ReadFile(4)", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.read) + " delivering " + std::to_string(c.delivered));
    system = FakeSystem();
    putFile(ToBytes(PatternImage(1)));
    system.failingReadDelivers = c.delivered;
    system.failOnce(c.read);
    TAlarm alarm = filledStore(2);
    alarm.LoadSettings();
    EXPECT_EQ(alarm.SettingsImage(), PatternImage(2));
    EXPECT_NE(alarm.SettingsNotice().find(kPath + " cannot be read"), std::string::npos)
        << alarm.SettingsNotice();
    alarm.SaveSettings();
    EXPECT_EQ(system.files[kPath].data, ToBytes(PatternImage(1)));
  }
}

TEST_F(SettingsFileTest, ShortFileFillsTheFrontOfProgramTen) {
  const auto file = PatternImage(1);
  putFile(Bytes(file.begin(), file.begin() + 1000));
  TAlarm alarm(system);
  alarm.LoadSettings();

  ShutdownProgram nine, ten;
  alarm.GetProgram(9, nine);
  alarm.GetProgram(10, ten);
  std::uint8_t tenBytes[101];
  std::memcpy(tenBytes, &ten, sizeof tenBytes);
  EXPECT_EQ(std::memcmp(&nine, file.data() + 808, 101), 0);
  EXPECT_EQ(std::memcmp(tenBytes, file.data() + 909, 91), 0);
  EXPECT_TRUE(std::all_of(tenBytes + 91, tenBytes + 101, [](std::uint8_t b) { return b == 0; }));
  EXPECT_FALSE(alarm.StartMinimized());
  EXPECT_FALSE(alarm.DisableHints());
}

TEST_F(SettingsFileTest, ValuesAreTakenAsTheyStand) {
  Bytes data(kSettingsFileSize, 0);
  data[1270] = 1;
  data[1271] = 0;
  data[3] = 2;   // a day byte of 2
  data[7] = 99;  // hour 99
  data[1010] = 0x5A;
  putFile(data);
  TAlarm alarm(system);
  alarm.LoadSettings();

  ShutdownProgram first;
  alarm.GetProgram(1, first);
  EXPECT_EQ(first.Days[3], 2);
  EXPECT_EQ(first.Hour.get(), 99);
  EXPECT_TRUE(alarm.StartMinimized());
  EXPECT_FALSE(alarm.DisableHints());
  EXPECT_EQ(alarm.SettingsImage()[1010], 0x5A);
}

TEST_F(SettingsFileTest, FirstStartWithoutFile) {
  TAlarm alarm(system);
  alarm.LoadSettings();
  EXPECT_EQ(alarm.SettingsImage(), SettingsImageBytes{});
  EXPECT_TRUE(system.callsStartingWith("ReadFile").empty());

  alarm.SaveSettings();
  EXPECT_EQ(system.files[kPath].data, Bytes(kSettingsFileSize, 0));
  EXPECT_EQ(system.files.size(), 1u);
  // The folder is made before the file goes into it.
  EXPECT_EQ(system.directories, std::set<std::string>{"/home/tester/.config/veltrane/"});
  const auto made = std::find(system.calls.begin(), system.calls.end(),
                              "CreateDirectoryA(/home/tester/.config/veltrane/)");
  const auto created =
      std::find(system.calls.begin(), system.calls.end(), "CreateFileA(" + kPath + ".tmp,create)");
  EXPECT_LT(made, created);

  // An existing file means an existing folder: later saves make none.
  system.calls.clear();
  alarm.SaveSettings();
  EXPECT_TRUE(system.callsStartingWith("CreateDirectoryA").empty());
}

// An earlier version kept the file beside the executable: that file is read while the new one
// does not exist, the first save writes the new one, and the old one stays as it was.
TEST_F(SettingsFileTest, FormerFileBesideTheExecutableIsPickedUpUntilTheFirstSave) {
  system.files[kFormerPath].data = ToBytes(PatternImage(1));
  TAlarm alarm(system);
  alarm.LoadSettings();
  EXPECT_EQ(alarm.SettingsImage(), PatternImage(1));

  const auto image = PatternImage(2);
  alarm.OverlaySettingsImage(image.data(), image.size());
  alarm.SaveSettings();
  EXPECT_EQ(system.files[kPath].data, ToBytes(PatternImage(2)));
  EXPECT_EQ(system.files[kFormerPath].data, ToBytes(PatternImage(1)));

  system.calls.clear();
  TAlarm next(system);
  next.LoadSettings();
  EXPECT_EQ(next.SettingsImage(), PatternImage(2));
  EXPECT_TRUE(system.callsStartingWith("CreateFileA(" + kFormerPath).empty());
}

// Only a missing file sends the load to the former place: a file that is there but cannot be
// read is not passed over for an older plan.
TEST_F(SettingsFileTest, FormerFileIsNotReadInPlaceOfOneThatCannotBeOpened) {
  const OutOfReach cases[] = {
      {"held by another process", [](FakeSystem& s) { s.files[kPath].heldByOther = true; }},
      {"directory", [](FakeSystem& s) { s.files[kPath].isDirectory = true; }},
  };
  for (const OutOfReach& c : cases) {
    system = FakeSystem();
    system.files[kFormerPath].data = ToBytes(PatternImage(1));
    putFile(ToBytes(PatternImage(3)));
    c.prepare(system);
    TAlarm alarm = filledStore(2);
    alarm.LoadSettings();
    EXPECT_EQ(alarm.SettingsImage(), PatternImage(2)) << c.name;
    EXPECT_TRUE(system.callsStartingWith("CreateFileA(" + kFormerPath).empty()) << c.name;
  }
}

// The old file beside the program is held to the rules of the user's own: one that may not be
// used is not read, the user is told which file it was, and the user's own file is saved all
// the same, since there is none to keep.
TEST_F(SettingsFileTest, FormerFileThatMayNotBeUsedNeverBlocksTheUsersOwnSave) {
  const OutOfReach cases[] = {
      {"in a place another user controls",
       [](FakeSystem& s) {
         s.placeRefusals["/opt/veltrane/"] =
             "The settings folder /opt/veltrane belongs to another user";
       }},
      {"a folder", [](FakeSystem& s) { s.files[kFormerPath].isDirectory = true; }},
      {"held by another process", [](FakeSystem& s) { s.files[kFormerPath].heldByOther = true; }},
      {"another user's owner-only file",
       [](FakeSystem& s) { s.files[kFormerPath].foreign = true; }},
      {"a read that fails part-way", [](FakeSystem& s) { s.failingOnce.insert("ReadFile"); }},
  };
  for (const OutOfReach& c : cases) {
    SCOPED_TRACE(c.name);
    system = FakeSystem();
    system.files[kFormerPath].data = ToBytes(PatternImage(1));
    c.prepare(system);
    TAlarm alarm = filledStore(2);
    alarm.LoadSettings();
    EXPECT_EQ(alarm.SettingsImage(), PatternImage(2));
    const std::string& notice = alarm.SettingsNotice();
    EXPECT_EQ(notice.find("The settings of an earlier version"), 0u) << notice;
    EXPECT_NE(notice.find("/opt/veltrane"), std::string::npos) << notice;
    EXPECT_NE(notice.find("saved in " + kPath), std::string::npos) << notice;

    alarm.SaveSettings();
    EXPECT_EQ(system.files[kPath].data, ToBytes(PatternImage(2)));
    EXPECT_EQ(system.files[kFormerPath].data, ToBytes(PatternImage(1)));
  }
}

// The user hears once why the plan on disk is not used: a place another user controls is not
// even opened, a file that is there but cannot be read is kept; neither is saved over.
TEST_F(SettingsFileTest, PlanOnDiskThatIsNotUsedIsReportedAndNeverSavedOver) {
  struct Case {
    const char* name;
    void (*prepare)(FakeSystem&);
    const char* notice;  // a part of what the user is told; "" for nothing to tell
    bool opened;
  };
  const Case cases[] = {
      {"a sound file", [](FakeSystem&) {}, "", true},
      {"a place another user controls",
       [](FakeSystem& s) { s.settingsRefusal = "The settings folder X belongs to another user"; },
       "The settings folder X belongs to another user. Nothing is read from there", false},
      {"another user's file that may not be opened",
       [](FakeSystem& s) { s.files[kPath].foreign = true; },
       "The settings file /home/tester/.config/veltrane/VRN20.VRN cannot be read", true},
      {"a folder under the file's name", [](FakeSystem& s) { s.files[kPath].isDirectory = true; },
       "The settings file /home/tester/.config/veltrane/VRN20.VRN cannot be read", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    system = FakeSystem();
    system.files[kFormerPath].data = ToBytes(PatternImage(1));
    putFile(ToBytes(PatternImage(3)));
    c.prepare(system);
    const FakeSystem::File before = system.files[kPath];

    TAlarm alarm = filledStore(2);
    alarm.LoadSettings();
    EXPECT_EQ(alarm.SettingsImage(),
              std::string(c.notice).empty() ? PatternImage(3) : PatternImage(2));
    EXPECT_EQ(alarm.SettingsNotice().find(c.notice), 0u) << alarm.SettingsNotice();
    EXPECT_EQ(alarm.SettingsNotice().empty(), std::string(c.notice).empty());
    EXPECT_EQ(system.callsStartingWith("CreateFileA").empty(), !c.opened);

    if (std::string(c.notice).empty()) continue;
    system.calls.clear();
    alarm.SaveSettings();
    EXPECT_EQ(system.files[kPath].data, before.data);
    EXPECT_TRUE(system.callsStartingWith("CreateFileA").empty());
    EXPECT_TRUE(system.callsStartingWith("ReplaceFileA").empty());
  }
}

// A place that changed hands after a sound load is not written either.
TEST_F(SettingsFileTest, SaveAsksAboutThePlaceAgain) {
  putFile(ToBytes(PatternImage(3)));
  TAlarm alarm(system);
  alarm.LoadSettings();
  system.settingsRefusal = "The settings folder X can be written by other users";
  alarm.OverlaySettingsImage(PatternImage(1).data(), kSettingsFileSize);
  alarm.SaveSettings();
  EXPECT_EQ(system.files[kPath].data, ToBytes(PatternImage(3)));
  EXPECT_EQ(system.files.count(kPath + ".tmp"), 0u);
}

// Where the settings directory is the executable's (Windows), the file is looked for once.
TEST_F(SettingsFileTest, SettingsBesideTheExecutableAreOpenedOnce) {
  system.settingsDirectory = "/opt/veltrane/";
  TAlarm alarm(system);
  alarm.LoadSettings();
  EXPECT_EQ(system.callsStartingWith("CreateFileA"),
            std::vector<std::string>{"CreateFileA(" + kFormerPath + ",read)"});
}

// A save killed at the wrong moment, or a stray folder, may leave the temporary name taken.
// What can be cleared away is; what is in use or read-only stays as it is, and the save goes on
// under another name.
TEST_F(SettingsFileTest, LeftoverTemporaryFileIsClearedAwayUnlessInUse) {
  struct Leftover {
    const char* name;
    void (*prepare)(FakeSystem::File&);
    bool cleared;
  };
  const Leftover cases[] = {
      {"another user's file", [](FakeSystem::File& f) { f.foreign = true; }, true},
      {"empty folder", [](FakeSystem::File& f) { f.isDirectory = true; }, true},
      {"held by a save under way", [](FakeSystem::File& f) { f.heldByOther = true; }, false},
      {"read-only file", [](FakeSystem::File& f) { f.readOnly = true; }, false},
  };
  const std::string temporary = kPath + ".tmp";
  for (const bool oldExists : {true, false}) {
    for (const Leftover& c : cases) {
      const std::string what = std::string(c.name) + (oldExists ? ", old file" : ", no old file");
      system = FakeSystem();
      if (oldExists) putFile(ToBytes(PatternImage(2)));
      system.files[temporary].data = Bytes{7, 7, 7};
      c.prepare(system.files[temporary]);
      const FakeSystem::File leftover = system.files[temporary];

      filledStore(1).SaveSettings();

      EXPECT_EQ(system.files[kPath].data, ToBytes(PatternImage(1))) << what;
      if (c.cleared) {
        EXPECT_EQ(system.files.count(temporary), 0u) << what;
      } else {
        EXPECT_EQ(system.files[temporary].data, leftover.data) << what;
      }
      // Nothing else is left behind: the file and at most what was found.
      EXPECT_EQ(system.files.size(), c.cleared ? 1u : 2u) << what;
    }
  }
}

TEST_F(SettingsFileTest, LoadReadsTheDescribedPiecesWithoutWriteAccessAndCloses) {
  putFile(ToBytes(PatternImage(1)));
  TAlarm alarm(system);
  alarm.LoadSettings();
  const std::vector<std::string> expected = {"SettingsDirectory", "CreateFileA(" + kPath + ",read)",
                                             "ReadFile(1010)",    "ReadFile(256)",
                                             "ReadFile(4)",       "ReadFile(1)",
                                             "ReadFile(1)",       "ReadFile(1)",
                                             "ReadFile(8)",       "CloseHandle(" + kPath + ")"};
  EXPECT_EQ(system.calls, expected);
}

TEST_F(SettingsFileTest, SaveWritesTheDescribedPiecesAndReplacesInOneStep) {
  putFile(ToBytes(PatternImage(2)));
  filledStore(1).SaveSettings();
  const std::string temporary = kPath + ".tmp";
  const std::vector<std::string> expected = {"SettingsDirectory",
                                             "CreateFileA(" + kPath + ",write)",
                                             "CreateFileA(" + temporary + ",create)",
                                             "WriteFile(1010)",
                                             "WriteFile(256)",
                                             "WriteFile(4)",
                                             "WriteFile(1)",
                                             "WriteFile(1)",
                                             "WriteFile(1)",
                                             "WriteFile(8)",
                                             "FlushFileBuffers(" + temporary + ")",
                                             "CloseHandle(" + temporary + ")",
                                             "ReplaceFileA(" + kPath + ")",
                                             "CloseHandle(" + kPath + ")"};
  EXPECT_EQ(system.calls, expected);
  EXPECT_EQ(system.files.size(), 1u);
  EXPECT_EQ(system.files[kPath].data, ToBytes(PatternImage(1)));
}

TEST_F(SettingsFileTest, PathIsFormedAnewEachTime) {
  TAlarm alarm = filledStore(1);
  alarm.SaveSettings();
  system.settingsDirectory = "/home/other/.config/veltrane/";
  alarm.SaveSettings();
  EXPECT_EQ(system.files["/home/other/.config/veltrane/VRN20.VRN"].data, ToBytes(PatternImage(1)));

  system.files["/home/other/.config/veltrane/VRN20.VRN"].data = ToBytes(PatternImage(3));
  alarm.LoadSettings();
  EXPECT_EQ(alarm.SettingsImage(), PatternImage(3));
}

// A file that may not be written is not replaced; one that may not be opened is not read
// either, and the store keeps its contents.
TEST_F(SettingsFileTest, FileThatMayNotBeWrittenIsLeftAsItIs) {
  struct Case {
    const char* name;
    void (*prepare)(FakeSystem&);
    bool loads;
  };
  const Case cases[] = {
      {"read-only", [](FakeSystem& s) { s.files[kPath].readOnly = true; }, true},
      {"held by another process", [](FakeSystem& s) { s.files[kPath].heldByOther = true; }, false},
      {"directory", [](FakeSystem& s) { s.files[kPath].isDirectory = true; }, false},
      {"every open fails", [](FakeSystem& s) { s.fail("CreateFileA"); }, false},
  };
  for (const Case& c : cases) {
    system = FakeSystem();
    putFile(ToBytes(PatternImage(1)));
    c.prepare(system);
    const FakeSystem::File before = system.files[kPath];

    TAlarm alarm = filledStore(2);
    alarm.LoadSettings();
    EXPECT_EQ(alarm.SettingsImage(), c.loads ? PatternImage(1) : PatternImage(2)) << c.name;

    system.calls.clear();
    filledStore(3).SaveSettings();
    EXPECT_EQ(system.files.size(), 1u) << c.name;
    EXPECT_EQ(system.files[kPath].data, before.data) << c.name;
    EXPECT_EQ(system.files[kPath].readOnly, before.readOnly) << c.name;
    EXPECT_TRUE(system.callsStartingWith("WriteFile").empty()) << c.name;
    EXPECT_TRUE(system.callsStartingWith("ReplaceFileA").empty()) << c.name;
  }
}

TEST_F(SettingsFileTest, UnwritableDirectoryGetsNoFile) {
  system.directoryWritable = false;
  filledStore(1).SaveSettings();
  EXPECT_TRUE(system.files.empty());
}

// Whatever step of a save fails, the settings file is the old one byte for byte (or, with no
// old file, there is none) and no temporary file is left behind.
TEST_F(SettingsFileTest, FailedSaveAlwaysLeavesTheOldFile) {
  struct Failure {
    std::vector<std::string> calls;
    std::int64_t writeBudget;
  };
  const std::string temporary = kPath + ".tmp";
  std::vector<Failure> failures;
  for (std::int64_t budget = 0; budget < static_cast<std::int64_t>(kSettingsFileSize); ++budget)
    failures.push_back({{}, budget});
  for (const char* call : {"WriteFile(1010)", "WriteFile(256)", "WriteFile(4)", "WriteFile(1)",
                           "WriteFile(8)", "FlushFileBuffers", "ReplaceFileA"})
    failures.push_back({{call}, -1});
  // Every temporary name the save may try.
  std::vector<std::string> temporaries;
  for (const std::string& name : {temporary, temporary + ".1", temporary + ".2", temporary + ".3"})
    temporaries.push_back("CreateFileA(" + name + ",create)");
  failures.push_back({temporaries, -1});
  failures.push_back({{"CreateFileA(" + kPath + ",write)"}, -1});

  const Bytes old = ToBytes(PatternImage(2));
  for (const bool oldExists : {true, false}) {
    for (const Failure& failure : failures) {
      system = FakeSystem();
      if (oldExists) putFile(old);
      for (const std::string& call : failure.calls) system.fail(call);
      system.writeBudget = failure.writeBudget;

      TAlarm alarm = filledStore(1);
      const std::string told = alarm.SaveSettings();

      const std::string what = (failure.calls.empty() ? "" : failure.calls.back()) + " budget " +
                               std::to_string(failure.writeBudget);
      EXPECT_EQ(told.rfind("The settings could not be saved in " + kPath + ": ", 0), 0u)
          << what << ": " << told;
      EXPECT_EQ(alarm.LastSaveFailure(), told) << what;
      EXPECT_EQ(alarm.SettingsImage(), PatternImage(1)) << what;
      EXPECT_EQ(system.files.count(temporary), 0u) << what;
      if (oldExists) {
        EXPECT_EQ(system.files.size(), 1u) << what;
        EXPECT_EQ(system.files[kPath].data, old) << what;
      } else {
        EXPECT_TRUE(system.files.empty()) << what;
      }
    }
  }
}

TEST_F(SettingsFileTest, SaveAfterAFailedOneSucceeds) {
  putFile(ToBytes(PatternImage(2)));
  system.fail("ReplaceFileA");
  system.fail("DeleteFileA");
  TAlarm alarm = filledStore(1);
  EXPECT_NE(alarm.SaveSettings(), "");
  EXPECT_EQ(system.files[kPath].data, ToBytes(PatternImage(2)));

  system.failing.clear();
  EXPECT_EQ(alarm.SaveSettings(), "");
  EXPECT_EQ(alarm.LastSaveFailure(), "");
  EXPECT_EQ(system.files[kPath].data, ToBytes(PatternImage(1)));
}

// What a failed save says: the file and a reason a person can act on, with the system's own
// text beside it; the system's text alone, or the bare code, where there are no such words.
TEST_F(SettingsFileTest, FailedSaveSaysWhereAndWhy) {
  const std::string in = "The settings could not be saved in " + kPath + ": ";
  const std::string kept = ". The file there keeps the plan saved before.";
  struct Case {
    const char* name;
    void (*prepare)(FakeSystem&);
    std::string told;
  };
  const Case cases[] = {
      {"disk full on the way", [](FakeSystem& s) { s.writeBudget = 300; },
       in + "the disk is full" + kept},
      {"read-only file", [](FakeSystem& s) { s.files[kPath].readOnly = true; },
       in + "the file or its folder may not be written (Access is denied)" + kept},
      {"held by another program", [](FakeSystem& s) { s.files[kPath].heldByOther = true; },
       in + "another program holds the file" + kept},
      {"read-only disk",
       [](FakeSystem& s) {
         s.failureCode = kERROR_WRITE_PROTECT;
         s.errorTexts[kERROR_WRITE_PROTECT] = "Read-only file system";
         s.fail("CreateFileA(" + kPath + ",write)");
       },
       in + "the disk is read-only (Read-only file system)" + kept},
      {"the system's text only",
       [](FakeSystem& s) {
         s.failureCode = 1117;
         s.errorTexts[1117] = "The request failed because of an I/O device error.";
         s.fail("FlushFileBuffers");
       },
       in + "The request failed because of an I/O device error" + kept},
      {"no words at all",
       [](FakeSystem& s) {
         s.failureCode = 4321;
         s.fail("ReplaceFileA");
       },
       in + "error 4321" + kept},
      {"place taken over since the load",
       [](FakeSystem& s) { s.settingsRefusal = "The folder /home/tester is writable by others."; },
       "The settings could not be saved. The folder /home/tester is writable by others" + kept},
      {"no settings folder", [](FakeSystem& s) { s.fail("SettingsDirectory"); },
       "The settings could not be saved: the settings folder is not known."},
  };
  for (const Case& c : cases) {
    system = FakeSystem();
    putFile(ToBytes(PatternImage(2)));
    TAlarm alarm(system);
    alarm.LoadSettings();
    alarm.OverlaySettingsImage(PatternImage(1).data(), kSettingsFileSize);
    c.prepare(system);

    EXPECT_EQ(alarm.SaveSettings(), c.told) << c.name;
    EXPECT_EQ(system.files[kPath].data, ToBytes(PatternImage(2))) << c.name;
  }
}

// Where the load found the file unreadable the start has said so: no save is tried, and
// none is told.
TEST_F(SettingsFileTest, SaveOverAnUnreadFileIsNotTriedNorTold) {
  putFile(ToBytes(PatternImage(2)));
  system.failOnce("ReadFile");
  TAlarm alarm(system);
  alarm.LoadSettings();
  ASSERT_NE(alarm.SettingsNotice(), "");
  EXPECT_EQ(alarm.SaveSettings(), "");
  EXPECT_TRUE(system.callsStartingWith("WriteFile").empty());
}

}  // namespace
}  // namespace veltrane
