#include "system/linux/linux_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/alarm.h"
#include "store/settings_image_pattern.h"
#include "support/fake_system.h"
#include "system/file_calls.h"
#include "system/linux/last_error.h"
#include "system/linux/linux_settings_directory.h"
#include "system/temporary_directory.h"

namespace veltrane {
namespace {

using testing::FakeSystem;
using testing::PatternImage;
using testing::ReadWholeFile;
using testing::TemporaryDirectory;
using testing::WriteWholeFile;
using Bytes = std::vector<std::uint8_t>;

// The scripted system with real files: the executable and the settings "live" in a temporary
// folder.
class DiskSystem : public WithFileCalls<FakeSystem, LinuxFiles> {
 public:
  explicit DiskSystem(const std::string& directory) {
    executablePath = directory + "/veltrane";
    settingsDirectory = directory + "/";
  }
  std::string SettingsPlaceRefusal(const std::string& directory,
                                   const std::string& fileName) override {
    return veltrane::SettingsPlaceRefusal(directory, fileName);
  }
  // The real files' failures, as the system layer leaves them.
  std::uint32_t GetLastError() override { return LastSystemError(); }
  std::string FormatMessageA(std::uint32_t code) override { return LastSystemErrorText(code); }
};

constexpr uid_t kNobody = 65534;

struct stat StatOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

Bytes ToBytes(const testing::SettingsImageBytes& image) {
  return Bytes(image.begin(), image.end());
}

mode_t ModeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// A child process that holds a file with a lock (exclusive unless asked for a shared one, as
// a load takes) until it is told to let go.
class LockingChild {
 public:
  explicit LockingChild(const std::string& path, int operation = LOCK_EX) {
    int toChild[2], toParent[2];
    if (pipe(toChild) != 0 || pipe(toParent) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      close(toChild[1]);
      close(toParent[0]);
      const int fd = open(path.c_str(), O_RDONLY);
      char ready = (fd >= 0 && flock(fd, operation | LOCK_NB) == 0) ? 'y' : 'n';
      if (write(toParent[1], &ready, 1) != 1) _exit(1);
      char done;
      if (read(toChild[0], &done, 1) < 0) _exit(1);
      _exit(0);
    }
    close(toChild[0]);
    close(toParent[1]);
    toChild_ = toChild[1];
    char ready = 'n';
    if (read(toParent[0], &ready, 1) != 1) ready = 'n';
    close(toParent[0]);
    holding_ = ready == 'y';
  }
  ~LockingChild() {
    close(toChild_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  bool holding() const { return holding_; }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  bool holding_ = false;
};

class LinuxFilesTest : public ::testing::Test {
 protected:
  TemporaryDirectory directory;
  std::string settings = directory / "VRN20.VRN";
  DiskSystem system{directory.path()};
  LinuxFiles files;

  TAlarm storeWith(const testing::SettingsImageBytes& image) {
    TAlarm alarm(system);
    alarm.OverlaySettingsImage(image.data(), image.size());
    return alarm;
  }
};

TEST_F(LinuxFilesTest, SaveAndLoadRoundTripOnDisk) {
  storeWith(PatternImage(1)).SaveSettings();
  EXPECT_EQ(ReadWholeFile(settings), ToBytes(PatternImage(1)));
  EXPECT_EQ(directory.entries(), std::vector<std::string>{"VRN20.VRN"});

  TAlarm loaded(system);
  loaded.LoadSettings();
  EXPECT_EQ(loaded.SettingsImage(), PatternImage(1));
}

TEST_F(LinuxFilesTest, CreatedFilesAreOwnerOnly) {
  const mode_t previous = umask(0);
  storeWith(PatternImage(1)).SaveSettings();
  EXPECT_EQ(ModeOf(settings), 0600u);

  // A file left over with wider rights is made owner-only when it is created anew.
  const std::string other = directory / "other";
  WriteWholeFile(other, Bytes{1, 2, 3});
  chmod(other.c_str(), 0666);
  FileOpenResult created =
      files.CreateFileA(other, FileAccess::ReadWrite, FileCreation::CreateAlways);
  ASSERT_NE(created.file, nullptr);
  created.file.reset();
  EXPECT_EQ(ModeOf(other), 0600u);
  EXPECT_TRUE(ReadWholeFile(other).empty());
  umask(previous);
}

// An installed copy sits in a folder the user may not write: the plan goes to the user's own
// folder, made owner-only with every parent it lacks, and comes back from there.
TEST_F(LinuxFilesTest, SaveGoesToTheUsersFolderBesideAReadOnlyInstallation) {
  const mode_t previous = umask(022);
  const std::string installed = directory / "usr/lib/veltrane";
  ASSERT_TRUE(std::filesystem::create_directories(installed));
  ASSERT_EQ(chmod(installed.c_str(), 0555), 0);
  system.executablePath = installed + "/veltrane";
  system.settingsDirectory = directory / "home/.config/veltrane/";

  storeWith(PatternImage(1)).SaveSettings();
  const std::string saved = directory / "home/.config/veltrane/VRN20.VRN";
  EXPECT_EQ(ReadWholeFile(saved), ToBytes(PatternImage(1)));
  EXPECT_EQ(ModeOf(saved), 0600u);
  for (const char* made : {"home", "home/.config", "home/.config/veltrane"})
    EXPECT_EQ(ModeOf(directory / made), 0700u) << made;
  EXPECT_TRUE(std::filesystem::is_empty(installed));

  TAlarm loaded(system);
  loaded.LoadSettings();
  EXPECT_EQ(loaded.SettingsImage(), PatternImage(1));
  chmod(installed.c_str(), 0755);
  umask(previous);
}

// A folder that exists keeps the rights its owner gave it.
TEST_F(LinuxFilesTest, DirectoriesAreMadeOnlyWhereMissing) {
  const std::string existing = directory / "shared";
  ASSERT_EQ(mkdir(existing.c_str(), 0755), 0);
  EXPECT_TRUE(files.CreateDirectoryA(existing + "/veltrane/"));
  EXPECT_EQ(ModeOf(existing), 0755u);
  EXPECT_FALSE(files.CreateDirectoryA(existing + "/veltrane"));
  EXPECT_TRUE(files.RemoveDirectoryA(existing + "/veltrane"));
  WriteWholeFile(existing + "/file", Bytes{1});
  EXPECT_FALSE(files.RemoveDirectoryA(existing));
  EXPECT_FALSE(files.CreateDirectoryA(existing + "/file/below"));
}

// What a killed save or a stray folder left under the temporary name is cleared away; a file
// that a save under way holds is not, and the save lands under another name.
TEST_F(LinuxFilesTest, LeftoverTemporaryDoesNotStopTheSave) {
  const std::string temporary = settings + ".tmp";
  ASSERT_EQ(mkdir(temporary.c_str(), 0755), 0);
  storeWith(PatternImage(1)).SaveSettings();
  EXPECT_EQ(ReadWholeFile(settings), ToBytes(PatternImage(1)));
  EXPECT_EQ(directory.entries(), std::vector<std::string>{"VRN20.VRN"});

  WriteWholeFile(temporary, Bytes{7});
  {
    const LockingChild child(temporary);
    ASSERT_TRUE(child.holding());
    EXPECT_FALSE(files.DeleteFileA(temporary));
    storeWith(PatternImage(2)).SaveSettings();
    EXPECT_EQ(ReadWholeFile(settings), ToBytes(PatternImage(2)));
    EXPECT_EQ(ReadWholeFile(temporary), Bytes{7});
  }
  storeWith(PatternImage(3)).SaveSettings();
  EXPECT_EQ(ReadWholeFile(settings), ToBytes(PatternImage(3)));
  EXPECT_EQ(directory.entries(), std::vector<std::string>{"VRN20.VRN"});
}

TEST_F(LinuxFilesTest, ReadOnlyFileIsRefusedForWritingEvenToRoot) {
  const Bytes content = ToBytes(PatternImage(2));
  WriteWholeFile(settings, content);
  const std::string replacement = directory / "replacement";
  WriteWholeFile(replacement, Bytes{9});
  ASSERT_EQ(chmod(settings.c_str(), 0444), 0);

  EXPECT_EQ(files.CreateFileA(settings, FileAccess::ReadWrite, FileCreation::OpenExisting).error,
            kERROR_ACCESS_DENIED);
  EXPECT_EQ(files.CreateFileA(settings, FileAccess::ReadWrite, FileCreation::CreateAlways).error,
            kERROR_ACCESS_DENIED);
  EXPECT_FALSE(files.DeleteFileA(settings));
  EXPECT_FALSE(files.ReplaceFileA(settings, replacement, nullptr));
  EXPECT_NE(files.CreateFileA(settings, FileAccess::Read, FileCreation::OpenExisting).file,
            nullptr);

  storeWith(PatternImage(1)).SaveSettings();
  EXPECT_EQ(ReadWholeFile(settings), content);
  EXPECT_EQ(ModeOf(settings), 0444u);
  EXPECT_EQ(directory.entries(), (std::vector<std::string>{"VRN20.VRN", "replacement"}));

  TAlarm loaded(system);
  loaded.LoadSettings();
  EXPECT_EQ(loaded.SettingsImage(), PatternImage(2));
}

// A save that cannot succeed on real files says why, in the store's words and the system's,
// and the file keeps its bytes; once the cause is gone the next save writes it.
TEST_F(LinuxFilesTest, SaveThatCannotSucceedSaysWhy) {
  const Bytes content = ToBytes(PatternImage(2));
  const std::string in = "The settings could not be saved in " + settings + ": ";
  TAlarm alarm = storeWith(PatternImage(1));
  {
    WriteWholeFile(settings, content);
    ASSERT_EQ(chmod(settings.c_str(), 0444), 0);
    EXPECT_EQ(alarm.SaveSettings(),
              in + "the file or its folder may not be written (the file is read-only). The file "
                   "there keeps the plan saved before.");
    EXPECT_EQ(ReadWholeFile(settings), content);
    ASSERT_EQ(chmod(settings.c_str(), 0600), 0);
  }
  {
    const LockingChild child(settings);
    ASSERT_TRUE(child.holding());
    EXPECT_EQ(alarm.SaveSettings(), in + "another program holds the file. The file there keeps "
                                         "the plan saved before.");
    EXPECT_EQ(ReadWholeFile(settings), content);
  }
  EXPECT_EQ(alarm.SaveSettings(), "");
  EXPECT_EQ(ReadWholeFile(settings), ToBytes(PatternImage(1)));
}

TEST_F(LinuxFilesTest, MissingFilesAndDirectoriesDoNotOpen) {
  EXPECT_EQ(files.CreateFileA(settings, FileAccess::Read, FileCreation::OpenExisting).error,
            kERROR_FILE_NOT_FOUND);
  EXPECT_EQ(
      files.CreateFileA(directory / "no/such", FileAccess::ReadWrite, FileCreation::CreateAlways)
          .error,
      kERROR_FILE_NOT_FOUND);

  ASSERT_EQ(mkdir(settings.c_str(), 0755), 0);
  for (const auto access : {FileAccess::Read, FileAccess::ReadWrite}) {
    const FileOpenResult opened = files.CreateFileA(settings, access, FileCreation::OpenExisting);
    EXPECT_EQ(opened.file, nullptr);
    EXPECT_EQ(opened.error, kERROR_ACCESS_DENIED);
  }
  EXPECT_FALSE(files.DeleteFileA(settings));

  TAlarm alarm = storeWith(PatternImage(1));
  alarm.LoadSettings();
  EXPECT_EQ(alarm.SettingsImage(), PatternImage(1));
  alarm.SaveSettings();
  struct stat status {};
  ASSERT_EQ(stat(settings.c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(directory.entries(), std::vector<std::string>{"VRN20.VRN"});
}

TEST_F(LinuxFilesTest, FileHeldByAnotherProcessIsNeitherReadNorReplaced) {
  const Bytes content = ToBytes(PatternImage(2));
  WriteWholeFile(settings, content);
  TAlarm unread = storeWith(PatternImage(1));
  {
    const LockingChild child(settings);
    ASSERT_TRUE(child.holding());

    EXPECT_EQ(files.CreateFileA(settings, FileAccess::Read, FileCreation::OpenExisting).error,
              kERROR_SHARING_VIOLATION);
    unread.LoadSettings();
    EXPECT_EQ(unread.SettingsImage(), PatternImage(1));

    unread.SaveSettings();
    EXPECT_EQ(ReadWholeFile(settings), content);
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"VRN20.VRN"});

    const std::string replacement = directory / "replacement";
    WriteWholeFile(replacement, Bytes{9});
    EXPECT_FALSE(files.ReplaceFileA(settings, replacement, nullptr));
    EXPECT_EQ(ReadWholeFile(settings), content);
    unlink(replacement.c_str());
  }
  // Let go now, the file is still not this store's to overwrite: it never read it.
  unread.SaveSettings();
  EXPECT_EQ(ReadWholeFile(settings), content);

  TAlarm alarm(system);
  alarm.LoadSettings();
  EXPECT_EQ(alarm.SettingsImage(), PatternImage(2));
}

// Two starts load the plan at the same moment: a load meets another load's hold and still
// reads the file, where a save (or anything that writes) must still wait its turn.
TEST_F(LinuxFilesTest, ALoadIsNotKeptOutByAnotherLoad) {
  const Bytes content = ToBytes(PatternImage(2));
  WriteWholeFile(settings, content);
  const LockingChild otherLoad(settings, LOCK_SH);
  ASSERT_TRUE(otherLoad.holding());

  TAlarm alarm(system);
  alarm.LoadSettings();
  EXPECT_EQ(alarm.SettingsNotice(), "");
  EXPECT_EQ(alarm.SettingsImage(), PatternImage(2));
  EXPECT_NE(files.CreateFileA(settings, FileAccess::Read, FileCreation::OpenExisting).file,
            nullptr);

  EXPECT_EQ(files.CreateFileA(settings, FileAccess::ReadWrite, FileCreation::OpenExisting).error,
            kERROR_SHARING_VIOLATION);
  EXPECT_EQ(files.CreateFileA(settings, FileAccess::ReadWrite, FileCreation::CreateAlways).error,
            kERROR_SHARING_VIOLATION);
  EXPECT_EQ(ReadWholeFile(settings), content);
}

TEST_F(LinuxFilesTest, CreatingOverAHeldFileLeavesItsContent) {
  const Bytes content{1, 2, 3, 4};
  WriteWholeFile(settings, content);
  const FileOpenResult held =
      files.CreateFileA(settings, FileAccess::Read, FileCreation::OpenExisting);
  ASSERT_NE(held.file, nullptr);

  EXPECT_EQ(files.CreateFileA(settings, FileAccess::ReadWrite, FileCreation::CreateAlways).error,
            kERROR_SHARING_VIOLATION);
  EXPECT_EQ(ReadWholeFile(settings), content);
}

TEST_F(LinuxFilesTest, ReadsAndWritesComeUpShortOnlyAtTheEnd) {
  FileOpenResult created =
      files.CreateFileA(settings, FileAccess::ReadWrite, FileCreation::CreateAlways);
  ASSERT_NE(created.file, nullptr);
  const Bytes data(5000, 0xA5);
  EXPECT_EQ(created.file->WriteFile(data.data(), data.size()), data.size());
  EXPECT_TRUE(created.file->FlushFileBuffers());
  created.file.reset();

  FileOpenResult opened = files.CreateFileA(settings, FileAccess::Read, FileCreation::OpenExisting);
  ASSERT_NE(opened.file, nullptr);
  Bytes read(4000);
  EXPECT_EQ(opened.file->ReadFile(read.data(), read.size()), 4000u);
  EXPECT_EQ(opened.file->ReadFile(read.data(), read.size()), 1000u);
  EXPECT_EQ(opened.file->ReadFile(read.data(), read.size()), 0u);
  EXPECT_EQ(opened.file->WriteFile(data.data(), 1), 0u);
}

// A child process that saves one image when told to, tells when it has finished, and then
// waits to be killed.
class SavingChild {
 public:
  SavingChild(System& system, const testing::SettingsImageBytes& image) {
    int toChild[2], toParent[2];
    if (pipe(toChild) != 0 || pipe(toParent) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      close(toChild[1]);
      close(toParent[0]);
      TAlarm saver(system);
      saver.OverlaySettingsImage(image.data(), image.size());
      char go;
      if (read(toChild[0], &go, 1) != 1) _exit(1);
      saver.SaveSettings();
      const char saved = 's';
      [[maybe_unused]] const ssize_t written = write(toParent[1], &saved, 1);
      pause();
      _exit(0);
    }
    close(toChild[0]);
    close(toParent[1]);
    toChild_ = toChild[1];
    fromChild_ = toParent[0];
  }
  ~SavingChild() {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    close(toChild_);
    close(fromChild_);
  }
  void StartSave() {
    const char go = 'g';
    if (write(toChild_, &go, 1) != 1) throw std::runtime_error("write");
  }
  void AwaitSaved() {
    char saved;
    if (read(fromChild_, &saved, 1) != 1) throw std::runtime_error("read");
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
};

// A save killed (SIGKILL) at a random moment leaves the settings file whole: the old image or
// the new one, never a mix, a short file or none.
TEST_F(LinuxFilesTest, KilledSaveLeavesTheOldOrTheNewFile) {
  using Clock = std::chrono::steady_clock;
  constexpr int kRounds = 500;
  const std::array<testing::SettingsImageBytes, 2> images = {PatternImage(1), PatternImage(2)};
  storeWith(images[0]).SaveSettings();

  // How long a save takes as seen from here, from the go to the word that it is done; the
  // kill moments are drawn from up to twice that, so that they fall all over a save.
  // A save after a killed one can take longer than one after a whole one (the file system may
  // still be writing what the killed save left), so every few rounds one save is let through
  // and timed, and the moments follow what those take.
  std::vector<Clock::duration> took;
  const auto timeOneSave = [&](const testing::SettingsImageBytes& image) {
    SavingChild child(system, image);
    const Clock::time_point go = Clock::now();
    child.StartSave();
    child.AwaitSaved();
    took.push_back(Clock::now() - go);
  };
  const auto typicalSave = [&] {
    std::vector<Clock::duration> recent(took.end() - std::min<std::size_t>(took.size(), 15),
                                        took.end());
    std::sort(recent.begin(), recent.end());
    return std::chrono::duration_cast<std::chrono::microseconds>(recent[recent.size() / 2]);
  };
  for (int i = 0; i < 15; ++i) timeOneSave(images[static_cast<std::size_t>(i % 2)]);
  auto saveTime = typicalSave();

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);

  // The image the file holds now: the last timed save ran whole.
  std::size_t onDisk = ReadWholeFile(settings) == ToBytes(images[0]) ? 0 : 1;
  ASSERT_EQ(ReadWholeFile(settings), ToBytes(images[onDisk]));
  int landedOld = 0;
  int landedNew = 0;
  for (int round = 0; round < kRounds; ++round) {
    if (round > 0 && round % 10 == 0) {
      onDisk = 1 - onDisk;
      timeOneSave(images[onDisk]);
      ASSERT_EQ(ReadWholeFile(settings), ToBytes(images[onDisk])) << "round " << round;
      saveTime = typicalSave();
    }
    const std::size_t next = 1 - onDisk;
    {
      SavingChild child(system, images[next]);
      std::uniform_int_distribution<std::int64_t> killAfter(0, saveTime.count() * 2);
      const auto moment = std::chrono::microseconds(killAfter(random));
      const Clock::time_point go = Clock::now();
      child.StartSave();
      // Spinning, not sleeping: a sleep would round the moment up to the scheduler's tick.
      while (Clock::now() - go < moment) {
      }
    }  // killed here

    const Bytes now = ReadWholeFile(settings);
    ASSERT_EQ(now.size(), kSettingsFileSize) << "round " << round << ", seed " << seed;
    if (now == ToBytes(images[onDisk])) {
      ++landedOld;
    } else {
      ASSERT_EQ(now, ToBytes(images[next])) << "round " << round << ", seed " << seed;
      ++landedNew;
      onDisk = next;
    }
  }
  std::printf("killed saves: %d rounds, %d landed old, %d landed new (save %lld us, seed %u)\n",
              kRounds, landedOld, landedNew, static_cast<long long>(saveTime.count()), seed);
  // Kills that all fell before or all after the save would prove nothing.
  EXPECT_GT(landedOld, 0);
  EXPECT_GT(landedNew, 0);

  // A temporary file left by a killed save does not stand in the way of the next one.
  storeWith(PatternImage(3)).SaveSettings();
  EXPECT_EQ(ReadWholeFile(settings), ToBytes(PatternImage(3)));
}

// Whatever stands under the temporary name (a killed save's leftover, or something another
// hand put there) is never opened through: the file outside keeps its bytes, the save lands.
TEST_F(LinuxFilesTest, WhatStandsUnderTheTemporaryNameIsNeverWrittenThrough) {
  struct Case {
    const char* name;
    bool needsRoot;
    void (*plant)(const std::string& temporary, const std::string& outside);
  };
  const Case cases[] = {
      {"a link to a file elsewhere", false,
       [](const std::string& t, const std::string& o) {
         ASSERT_EQ(symlink(o.c_str(), t.c_str()), 0);
       }},
      {"a hard link to a file elsewhere", false,
       [](const std::string& t, const std::string& o) {
         ASSERT_EQ(link(o.c_str(), t.c_str()), 0);
       }},
      {"a pipe", false,
       [](const std::string& t, const std::string&) { ASSERT_EQ(mkfifo(t.c_str(), 0666), 0); }},
      {"a folder", false,
       [](const std::string& t, const std::string&) { ASSERT_EQ(mkdir(t.c_str(), 0777), 0); }},
      {"a folder with something in it", false,
       [](const std::string& t, const std::string&) {
         ASSERT_EQ(mkdir(t.c_str(), 0700), 0);
         WriteWholeFile(t + "/kept", Bytes{4});
       }},
      {"a read-only file of the user's own", false,
       [](const std::string& t, const std::string&) {
         WriteWholeFile(t, Bytes{6, 6, 6});
         ASSERT_EQ(chmod(t.c_str(), 0400), 0);
       }},
      {"another user's file", true,
       [](const std::string& t, const std::string&) {
         WriteWholeFile(t, Bytes{5, 5, 5});
         ASSERT_EQ(chown(t.c_str(), kNobody, kNobody), 0);
         ASSERT_EQ(chmod(t.c_str(), 0666), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && geteuid() != 0) continue;  // makes files of another user, as in CI
    TemporaryDirectory folder;
    ASSERT_EQ(chmod(folder.path().c_str(), 0700), 0);
    DiskSystem disk(folder.path());
    const std::string outside = folder / "notes.txt";
    const std::string saved = folder / "VRN20.VRN";
    WriteWholeFile(outside, Bytes{1, 2, 3});
    ASSERT_EQ(chmod(outside.c_str(), 0644), 0);
    WriteWholeFile(saved, ToBytes(PatternImage(2)));
    ASSERT_EQ(chmod(saved.c_str(), 0600), 0);
    c.plant(saved + ".tmp", outside);
    // Whatever was planted is looked at afterwards through a handle of its own.
    const int planted = open((saved + ".tmp").c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);

    TAlarm alarm(disk);
    alarm.OverlaySettingsImage(PatternImage(1).data(), kSettingsFileSize);
    alarm.SaveSettings();

    EXPECT_EQ(ReadWholeFile(saved), ToBytes(PatternImage(1)));
    EXPECT_EQ(StatOf(saved).st_uid, geteuid());
    EXPECT_EQ(StatOf(saved).st_mode & 07777, 0600u);
    EXPECT_EQ(ReadWholeFile(outside), (Bytes{1, 2, 3}));
    EXPECT_EQ(StatOf(outside).st_mode & 07777, 0644u);
    if (planted >= 0) {
      struct stat status {};
      ASSERT_EQ(fstat(planted, &status), 0);
      if (S_ISREG(status.st_mode)) {
        EXPECT_EQ(status.st_uid, c.needsRoot ? kNobody : geteuid());
        EXPECT_EQ(status.st_size, 3);
      }
      close(planted);
    }
  }
}

// The plan is taken from and saved to a place only the running user controls. A folder or
// file that is another user's (a link to their folder, the user's own folder when run as
// root) or that others may write is neither read nor written, and the user is told why.
TEST_F(LinuxFilesTest, SettingsPlaceAnotherUserControlsIsNeitherReadNorWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "makes files of another user: needs root, as in CI";
  struct Case {
    const char* name;
    mode_t folderMode;
    uid_t folderOwner, fileOwner;
    mode_t fileMode;
    bool linked;         // the settings folder is a link to the folder
    const char* notice;  // "" where the place is sound
  };
  const uid_t self = geteuid();
  const Case cases[] = {
      {"own folder and file", 0700, self, self, 0600, false, ""},
      {"own folder reached through a link", 0700, self, self, 0600, true, ""},
      {"a link to another user's open folder", 0777, kNobody, kNobody, 0644, true,
       "belongs to another user"},
      {"the user's folder, run as root", 0700, kNobody, kNobody, 0600, false,
       "belongs to another user"},
      {"own folder the group may write", 0770, self, self, 0600, false,
       "can be written by other users"},
      {"own folder anybody may write", 0777, self, self, 0600, false,
       "can be written by other users"},
      {"another user's file in the own folder", 0700, self, kNobody, 0600, false,
       "belongs to another user"},
      {"own file others may write", 0700, self, self, 0666, false, "can be written by other users"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory home;
    const std::string real = home / "real";
    ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
    const std::string file = real + "/VRN20.VRN";
    WriteWholeFile(file, ToBytes(PatternImage(2)));
    ASSERT_EQ(chmod(file.c_str(), c.fileMode), 0);
    ASSERT_EQ(chown(file.c_str(), c.fileOwner, c.fileOwner), 0);
    ASSERT_EQ(chmod(real.c_str(), c.folderMode), 0);
    ASSERT_EQ(chown(real.c_str(), c.folderOwner, c.folderOwner), 0);
    std::string folder = real;
    if (c.linked) {
      folder = home / "veltrane";
      ASSERT_EQ(symlink(real.c_str(), folder.c_str()), 0);
    }
    DiskSystem disk(home.path());
    disk.settingsDirectory = folder + "/";

    TAlarm alarm(disk);
    alarm.LoadSettings();
    const bool sound = std::string(c.notice).empty();
    EXPECT_EQ(alarm.SettingsImage(), sound ? PatternImage(2) : testing::SettingsImageBytes{});
    EXPECT_NE(alarm.SettingsNotice().find(c.notice), std::string::npos) << alarm.SettingsNotice();
    EXPECT_EQ(alarm.SettingsNotice().empty(), sound) << alarm.SettingsNotice();

    alarm.OverlaySettingsImage(PatternImage(1).data(), kSettingsFileSize);
    alarm.SaveSettings();
    EXPECT_EQ(ReadWholeFile(file), ToBytes(sound ? PatternImage(1) : PatternImage(2)));
    EXPECT_EQ(StatOf(file).st_uid, sound ? self : c.fileOwner);
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(real))
      entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"VRN20.VRN"});
  }
}

}  // namespace
}  // namespace veltrane
