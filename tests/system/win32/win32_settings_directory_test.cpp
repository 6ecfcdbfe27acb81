/*
 * Checks where the settings file is kept, in the program's folder or in Veltrane under the user's
 * roaming folder, and that the store follows that choice. The fixture builds both places on the
 * real disk under non-ANSI names. One test asks ChooseSettingsDirectory directly, case by case;
 * two more let TAlarm load, edit and save through a system that asks it again at each call. The
 * last test covers the conversion between UTF-8 and UTF-16 paths that the other tests rely on.
 */
#include "system/win32/win32_settings_directory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "store/alarm.h"
#include "store/settings_image_pattern.h"
#include "support/fake_system.h"
#include "system/file_calls.h"
#include "system/win32/wide_path.h"
#include "system/win32/win32_files.h"
#include "system/win32/windows_api.h"
#include "windows_test_support.h"

namespace veltrane {
namespace {

using testing::PatternImage;
using testing::TemporaryFolder;
using Bytes = std::vector<std::uint8_t>;

// Deletes a folder with everything in it, depth first, since Windows removes only empty folders.
// The name must end in a backslash, because the search pattern and the entry names are appended to
// it directly.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry{};
  const HANDLE search = ::FindFirstFileW((folder + L"*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      // Following these two entries would recurse into the same folder again or climb to its
      // parent.
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + name;
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        RemoveTree(path + L"\\");
      } else {
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(path.c_str());
      }
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
  }
  ::RemoveDirectoryW(folder.c_str());
}

// The program's folder and the user's roaming folder under names outside every ANSI code page,
// as a user called "Łukasz" or "山田" has them. The expected places are spelled in UTF-16 here,
// apart from the conversion under test.
class SettingsPlaceTest : public ::testing::Test {
 protected:
  // Parents come before children, as CreateDirectoryW makes one level at a time. Roaming\Veltrane
  // is left out on purpose: saving has to create it, and the portable test checks that it stays
  // absent.
  SettingsPlaceTest() {
    const std::wstring base = WidePath(temporary.path());
    ::CreateDirectoryW((base + L"Programy Łukasza\\").c_str(), nullptr);
    ::CreateDirectoryW((base + L"山田\\").c_str(), nullptr);
    ::CreateDirectoryW((base + L"山田\\Roaming\\").c_str(), nullptr);
  }
  // This body runs before the destructor of temporary, which deletes plain files and its own
  // folder but does not descend into subfolders. These trees must be gone by then.
  ~SettingsPlaceTest() override {
    RemoveTree(Wide(programFolder));
    RemoveTree(Wide(temporary.path() + "山田\\"));
  }
  static std::wstring Wide(const std::string& path) { return WidePath(path); }

  void WriteFile(const std::string& path, const Bytes& data) {
    FileOpenResult opened =
        files.CreateFileA(path, FileAccess::ReadWrite, FileCreation::CreateAlways);
    ASSERT_TRUE(opened.file) << path;
    ASSERT_EQ(opened.file->WriteFile(data.data(), data.size()), data.size());
  }
  // Reads with the wide API directly, apart from Win32Files. A file that cannot be opened gives an
  // empty result, and at most 4096 bytes are read.
  Bytes ReadFile(const std::wstring& path) {
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    Bytes data(4096);
    DWORD read = 0;
    ::ReadFile(handle, data.data(), static_cast<DWORD>(data.size()), &read, nullptr);
    ::CloseHandle(handle);
    data.resize(read);
    return data;
  }
  // The seed tells the images apart: 1 is the file found at the start, 2 and 3 are the edited
  // settings.
  static Bytes Pattern(std::uint8_t seed) {
    const auto image = PatternImage(seed);
    return Bytes(image.begin(), image.end());
  }

  // Declared first because the paths below are built from it while the members are initialized in
  // this order.
  TemporaryFolder temporary;
  Win32Files files;
  const std::string programFolder = temporary.path() + "Programy Łukasza\\";
  const std::string appData = temporary.path() + "山田\\Roaming\\";
  const std::string besideProgram = programFolder + kSettingsFileName;
  const std::wstring usersFile = WidePath(temporary.path()) + L"山田\\Roaming\\Veltrane\\VRN20.VRN";
};

TEST_F(SettingsPlaceTest, OnlyAFileTheUserMayWriteKeepsTheSettingsBesideTheProgram) {
  enum class Beside { Nothing, WritableFile, ReadOnlyFile, HeldFile, Folder };
  struct Case {
    const char* name;
    Beside beside;
    bool appDataKnown;
    bool portable;
  };
  const Case cases[] = {
      {"no file: the user's folder", Beside::Nothing, true, false},
      {"a file the user may write: portable", Beside::WritableFile, true, true},
      {"a read-only file: the user's folder", Beside::ReadOnlyFile, true, false},
      {"a file in use by a portable copy", Beside::HeldFile, true, true},
      {"a folder under the file's name", Beside::Folder, true, false},
      {"no roaming folder known: beside the program", Beside::Nothing, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.beside == Beside::Folder) {
      ASSERT_TRUE(files.CreateDirectoryA(besideProgram));
    } else if (c.beside != Beside::Nothing) {
      WriteFile(besideProgram, Pattern(1));
    }
    if (c.beside == Beside::ReadOnlyFile) {
      ASSERT_TRUE(::SetFileAttributesW(Wide(besideProgram).c_str(), FILE_ATTRIBUTE_READONLY));
    }
    if (c.beside == Beside::HeldFile) {
      // Share mode 0 makes other attempts to open the file fail with a sharing violation, not with
      // access denied. Such a file still counts as portable, unlike the read-only one.
      held = ::CreateFileW(Wide(besideProgram).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }

    EXPECT_EQ(
        ChooseSettingsDirectory(programFolder, c.appDataKnown ? appData : "", kSettingsFileName),
        c.portable ? programFolder : appData + "Veltrane\\");

    // The handle must be closed before the file can be deleted. Of the two removals below, one
    // fits a file and the other a folder, so calling both clears the place for the next case.
    if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
    ::SetFileAttributesW(Wide(besideProgram).c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(Wide(besideProgram).c_str());
    ::RemoveDirectoryW(Wide(besideProgram).c_str());
  }
}

// The store on real files, with the place chosen anew at each call as the real system does.
class PlacedSystem : public WithFileCalls<testing::FakeSystem, Win32Files> {
 public:
  PlacedSystem(const std::string& programFolder, std::string appData)
      : appData_(std::move(appData)) {
    executablePath = programFolder + "veltrane.exe";
  }
  std::string_view PathDelimiters() const override { return "\\"; }
  // Nothing is remembered between calls, so a file that appears or changes its attributes can
  // alter the answer from one call to the next.
  std::string SettingsDirectory() override {
    return ChooseSettingsDirectory(ExecutableDirectory(*this), appData_, kSettingsFileName);
  }

 private:
  std::string appData_;
};

TEST_F(SettingsPlaceTest, OldFileTheUserMayNotWriteIsReadUntilTheFirstSaveInTheUsersFolder) {
  WriteFile(besideProgram, Pattern(1));
  ASSERT_TRUE(::SetFileAttributesW(Wide(besideProgram).c_str(), FILE_ATTRIBUTE_READONLY));
  PlacedSystem system(programFolder, appData);

  // The read-only file already makes the user's folder the chosen place, but no file is there yet,
  // so the load falls back to the one beside the program.
  TAlarm first(system);
  first.LoadSettings();
  EXPECT_EQ(first.SettingsImage(), PatternImage(1));
  const auto edited = PatternImage(2);
  first.OverlaySettingsImage(edited.data(), edited.size());
  first.SaveSettings();

  EXPECT_EQ(ReadFile(usersFile), Pattern(2));
  EXPECT_EQ(ReadFile(Wide(besideProgram)), Pattern(1));
  // Both files exist now, with image 1 beside the program and image 2 in the user's folder. A
  // fresh store must prefer the latter.
  TAlarm next(system);
  next.LoadSettings();
  EXPECT_EQ(next.SettingsImage(), PatternImage(2));
}

TEST_F(SettingsPlaceTest, PortableCopyKeepsItsFileAndLeavesTheUsersFolderAlone) {
  WriteFile(besideProgram, Pattern(1));
  PlacedSystem system(programFolder, appData);

  TAlarm alarm(system);
  alarm.LoadSettings();
  EXPECT_EQ(alarm.SettingsImage(), PatternImage(1));
  const auto edited = PatternImage(3);
  alarm.OverlaySettingsImage(edited.data(), edited.size());
  alarm.SaveSettings();

  EXPECT_EQ(ReadFile(Wide(besideProgram)), Pattern(3));
  // Even an empty Veltrane folder would be a trace left by the portable copy.
  EXPECT_EQ(::GetFileAttributesW((Wide(appData) + L"Veltrane").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(WidePath, RoundTripsNamesOutsideTheAnsiCodePageAndRefusesBrokenText) {
  const std::wstring wide = L"C:\\Users\\Łukasz\\山田\\Ärger 😀.VRN";
  EXPECT_EQ(WidePath(Utf8Path(wide)), wide);
  EXPECT_EQ(Utf8Path(wide), "C:\\Users\\Łukasz\\山田\\Ärger 😀.VRN");
  // The bytes FF and FE never occur in UTF-8, so the text is refused as a whole and gives an empty
  // path.
  EXPECT_EQ(WidePath("C:\\a\xff\xfe.VRN"), L"");
}

}  // namespace
}  // namespace veltrane
