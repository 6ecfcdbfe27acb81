#include "system/win32/win32_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "store/alarm.h"
#include "store/settings_image_pattern.h"
#include "support/fake_system.h"
#include "system/file_calls.h"
#include "system/win32/win32_power.h"
#include "system/win32/windows_api.h"
#include "windows_test_support.h"

namespace veltrane {
namespace {

using testing::PatternImage;
using testing::ReadWholeFile;
using testing::TemporaryFolder;
using testing::WriteWholeFile;
using Bytes = std::vector<std::uint8_t>;

// The scripted system with real Windows files, and the thread's own last error and the
// system's texts for it: the executable "lives" in a temporary folder.
class DiskSystem : public WithFileCalls<testing::FakeSystem, Win32Files> {
 public:
  explicit DiskSystem(const TemporaryFolder& folder) {
    executablePath = folder / "veltrane.exe";
    settingsDirectory = ExtractFilePath(executablePath, "\\");
  }
  std::string_view PathDelimiters() const override { return "\\"; }
  std::uint32_t GetLastError() override { return ::GetLastError(); }
  std::string FormatMessageA(std::uint32_t code) override { return power_.FormatMessageA(code); }

 private:
  Win32Power power_;
};

Bytes ToBytes(const testing::SettingsImageBytes& image) {
  return Bytes(image.begin(), image.end());
}

class Win32FilesTest : public ::testing::Test {
 protected:
  std::string SettingsPath() const { return folder / kSettingsFileName; }
  void SaveImage(std::uint8_t seed) {
    const auto image = PatternImage(seed);
    alarm.OverlaySettingsImage(image.data(), image.size());
    alarm.SaveSettings();
  }

  TemporaryFolder folder;
  DiskSystem system{folder};
  TAlarm alarm{system};
  Win32Files files;
};

// An open file is shared with nobody, except that loads share with loads: two starts reading
// the plan at once must not see each other as a file that cannot be read. Whatever writes
// keeps everyone else out, and waits while anyone reads.
TEST_F(Win32FilesTest, OpenFileIsSharedOnlyBetweenReaders) {
  struct Case {
    const char* name;
    FileAccess first;
    FileAccess second;
    FileCreation secondCreation;
    bool shared;
  };
  const Case cases[] = {
      {"a load beside a load", FileAccess::Read, FileAccess::Read, FileCreation::OpenExisting,
       true},
      {"a save beside a load", FileAccess::Read, FileAccess::ReadWrite, FileCreation::OpenExisting,
       false},
      {"a new file over a load", FileAccess::Read, FileAccess::ReadWrite,
       FileCreation::CreateAlways, false},
      {"a load beside a save", FileAccess::ReadWrite, FileAccess::Read, FileCreation::OpenExisting,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(SettingsPath(), ToBytes(PatternImage(1)));
    {
      const FileOpenResult first =
          files.CreateFileA(SettingsPath(), c.first, FileCreation::OpenExisting);
      ASSERT_TRUE(first.file);
      const FileOpenResult second = files.CreateFileA(SettingsPath(), c.second, c.secondCreation);
      EXPECT_EQ(second.file != nullptr, c.shared);
      EXPECT_EQ(second.error, c.shared ? kERROR_SUCCESS : kERROR_SHARING_VIOLATION);
    }
    EXPECT_EQ(ReadWholeFile(SettingsPath()), ToBytes(PatternImage(1)));
  }

  // Another program that would write is kept out even by a load, whatever it shares.
  FileOpenResult load =
      files.CreateFileA(SettingsPath(), FileAccess::Read, FileCreation::OpenExisting);
  ASSERT_TRUE(load.file);
  const HANDLE other = ::CreateFileA(SettingsPath().c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(kERROR_SHARING_VIOLATION));
  load.file.reset();
  EXPECT_TRUE(
      files.CreateFileA(SettingsPath(), FileAccess::ReadWrite, FileCreation::OpenExisting).file);
}

TEST_F(Win32FilesTest, MissingFileAndDirectoryAreErrorsNotFiles) {
  const FileOpenResult missing =
      files.CreateFileA(folder / "none", FileAccess::Read, FileCreation::OpenExisting);
  EXPECT_FALSE(missing.file);
  EXPECT_EQ(missing.error, kERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(::CreateDirectoryA((folder / "sub").c_str(), nullptr));
  EXPECT_FALSE(
      files.CreateFileA(folder / "sub", FileAccess::ReadWrite, FileCreation::OpenExisting).file);
  ::RemoveDirectoryA((folder / "sub").c_str());
}

TEST_F(Win32FilesTest, FirstSaveCreatesTheWholeFileAndLoadReadsItBack) {
  SaveImage(3);

  EXPECT_EQ(ReadWholeFile(SettingsPath()), ToBytes(PatternImage(3)));
  EXPECT_EQ(::GetFileAttributesA((SettingsPath() + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
  TAlarm loaded(system);
  loaded.LoadSettings();
  EXPECT_EQ(loaded.SettingsImage(), PatternImage(3));
}

// ReadFile at the end of a real file reads nothing and fails nothing: a short file is laid over
// the front of the store, and the rest keeps what it held.
TEST_F(Win32FilesTest, ShortFileFillsOnlyTheFront) {
  const auto file = PatternImage(5);
  const auto before = PatternImage(9);
  WriteWholeFile(SettingsPath(), Bytes(file.begin(), file.begin() + 1000));
  alarm.OverlaySettingsImage(before.data(), before.size());

  alarm.LoadSettings();

  auto expected = before;
  std::copy_n(file.begin(), 1000, expected.begin());
  EXPECT_EQ(alarm.SettingsImage(), expected);
}

// What stands under the temporary name and may not be cleared away (a read-only file, a
// folder with something in it) is left as it is, and the save lands under another name.
TEST_F(Win32FilesTest, BlockedTemporaryNameDoesNotStopTheSave) {
  const std::string temporary = SettingsPath() + ".tmp";
  struct Case {
    const char* name;
    void (*plant)(const std::string& temporary);
    void (*clear)(const std::string& temporary);
  };
  const Case cases[] = {
      {"a read-only file",
       [](const std::string& t) {
         WriteWholeFile(t, Bytes{6, 6, 6});
         ASSERT_TRUE(::SetFileAttributesA(t.c_str(), FILE_ATTRIBUTE_READONLY));
       },
       [](const std::string& t) {
         EXPECT_EQ(ReadWholeFile(t), (Bytes{6, 6, 6}));
         ::SetFileAttributesA(t.c_str(), FILE_ATTRIBUTE_NORMAL);
         ::DeleteFileA(t.c_str());
       }},
      {"a folder with something in it",
       [](const std::string& t) {
         ASSERT_TRUE(::CreateDirectoryA(t.c_str(), nullptr));
         WriteWholeFile(t + "\\kept", Bytes{4});
       },
       [](const std::string& t) {
         EXPECT_EQ(ReadWholeFile(t + "\\kept"), Bytes{4});
         ::DeleteFileA((t + "\\kept").c_str());
         ::RemoveDirectoryA(t.c_str());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(SettingsPath(), ToBytes(PatternImage(1)));
    c.plant(temporary);
    SaveImage(2);
    EXPECT_EQ(ReadWholeFile(SettingsPath()), ToBytes(PatternImage(2)));
    EXPECT_EQ(::GetFileAttributesA((temporary + ".1").c_str()), INVALID_FILE_ATTRIBUTES);
    c.clear(temporary);
    ::DeleteFileA(SettingsPath().c_str());
  }
}

TEST_F(Win32FilesTest, ReadOnlySettingsFileIsLeftUntouchedBySave) {
  WriteWholeFile(SettingsPath(), ToBytes(PatternImage(1)));
  ASSERT_TRUE(::SetFileAttributesA(SettingsPath().c_str(), FILE_ATTRIBUTE_READONLY));

  SaveImage(2);

  EXPECT_EQ(ReadWholeFile(SettingsPath()), ToBytes(PatternImage(1)));
  EXPECT_NE(::GetFileAttributesA(SettingsPath().c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(::GetFileAttributesA((SettingsPath() + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A read-only file (attrib +r) and one another program holds open: the save says so in the
// words of the store and of Windows, and the file keeps its bytes.
TEST_F(Win32FilesTest, SaveThatCannotSucceedSaysWhy) {
  struct Case {
    const char* name;
    bool readOnly;  // else held by another program
    const char* reason;
  };
  const Case cases[] = {
      {"read-only", true, ": the file or its folder may not be written ("},
      {"held", false, ": another program holds the file ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(SettingsPath(), ToBytes(PatternImage(1)));
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.readOnly) {
      ASSERT_TRUE(::SetFileAttributesA(SettingsPath().c_str(), FILE_ATTRIBUTE_READONLY));
    } else {
      held = ::CreateFileA(SettingsPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    const auto image = PatternImage(2);
    alarm.OverlaySettingsImage(image.data(), image.size());

    const std::string told = alarm.SaveSettings();

    if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
    ::SetFileAttributesA(SettingsPath().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(told.rfind("The settings could not be saved in " + SettingsPath() + c.reason, 0), 0u)
        << told;
    EXPECT_EQ(ReadWholeFile(SettingsPath()), ToBytes(PatternImage(1)));
    EXPECT_EQ(alarm.SaveSettings(), "") << "the next save, with the file free, writes it";
    EXPECT_EQ(ReadWholeFile(SettingsPath()), ToBytes(image));
  }
}

TEST_F(Win32FilesTest, ReadOnlyTargetIsNeverReplaced) {
  WriteWholeFile(SettingsPath(), ToBytes(PatternImage(1)));
  WriteWholeFile(folder / "new", ToBytes(PatternImage(2)));
  ASSERT_TRUE(::SetFileAttributesA(SettingsPath().c_str(), FILE_ATTRIBUTE_READONLY));

  EXPECT_FALSE(files.ReplaceFileA(SettingsPath(), folder / "new", nullptr));
  EXPECT_EQ(ReadWholeFile(SettingsPath()), ToBytes(PatternImage(1)));
}

TEST_F(Win32FilesTest, FileHeldByAnotherIsNeitherLoadedNorSaved) {
  WriteWholeFile(SettingsPath(), ToBytes(PatternImage(1)));
  const HANDLE held =
      ::CreateFileA(SettingsPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  alarm.LoadSettings();
  EXPECT_EQ(alarm.SettingsImage(), testing::SettingsImageBytes{});
  SaveImage(2);
  ::CloseHandle(held);

  EXPECT_EQ(ReadWholeFile(SettingsPath()), ToBytes(PatternImage(1)));
}

// The name never goes missing during a save: a watcher that looks all the time always finds
// the file, so the old one is replaced in one step, not deleted and then written anew.
TEST_F(Win32FilesTest, SaveReplacesTheFileInOneStep) {
  SaveImage(1);
  std::atomic<bool> saving{true};
  std::atomic<int> looks{0};
  std::atomic<int> missing{0};
  std::thread watcher([&] {
    while (saving) {
      if (::GetFileAttributesA(SettingsPath().c_str()) == INVALID_FILE_ATTRIBUTES) ++missing;
      ++looks;
    }
  });
  for (int i = 0; i < 200; ++i) SaveImage(static_cast<std::uint8_t>(i % 2 == 0 ? 2 : 1));
  saving = false;
  watcher.join();

  EXPECT_GT(looks.load(), 0);
  EXPECT_EQ(missing.load(), 0);
  EXPECT_EQ(ReadWholeFile(SettingsPath()), ToBytes(PatternImage(1)));
}

// A save killed at any moment leaves a whole file: the old image or the new one, 1281 bytes.
TEST_F(Win32FilesTest, SaveKilledAtRandomMomentsAlwaysLeavesAWholeFile) {
  testing::CopyProgram("store_probe.exe", folder);
  const std::string probe = folder / "store_probe.exe";
  WriteWholeFile(SettingsPath(), ToBytes(PatternImage(1)));
  std::mt19937 random(20261215);
  std::uniform_int_distribution<DWORD> delay(20, 120);
  int killedWhileRunning = 0;

  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string line = testing::Quoted(probe) + " save-forever 1 2";
    ASSERT_TRUE(::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 folder.path().c_str(), &startup, &process));
    ::Sleep(delay(random));
    if (::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) ++killedWhileRunning;
    ::TerminateProcess(process.hProcess, 9);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);

    const Bytes file = ReadWholeFile(SettingsPath());
    ASSERT_EQ(file.size(), kSettingsFileSize);
    EXPECT_TRUE(file == ToBytes(PatternImage(1)) || file == ToBytes(PatternImage(2)));
  }
  EXPECT_EQ(killedWhileRunning, 12);
}

}  // namespace
}  // namespace veltrane
