#include "system/win32/win32_settings_directory.h"

#include <string>

#include "system/win32/wide_path.h"
#include "system/win32/windows_api.h"

// shlobj.h builds on the types of windows.h.
#include <shlobj.h>

namespace veltrane {
namespace {

constexpr const char* kProgramFolder = "Veltrane\\";
// FOLDERID_RoamingAppData, spelled here: MinGW's definition lives in one object of libuuid
// together with every other GUID of Windows, 40 KB in each program.
constexpr KNOWNFOLDERID kRoamingAppData = {
    0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};

// Opening for writing changes nothing in the file. A file held by someone else without sharing
// is in use by a copy that keeps it there: still this copy's file.
bool MayWriteExistingFile(const std::string& path) {
  const std::wstring widePath = WidePath(path);
  if (widePath.empty()) return false;
  // Windows refuses to write a read-only file; a process with more rights than Windows gives
  // (Wine run by root) would be let in, but the save would not replace it either.
  const DWORD attributes = ::GetFileAttributesW(widePath.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    return false;
  const HANDLE handle = ::CreateFileW(widePath.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    ::CloseHandle(handle);
    return true;
  }
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

// A save writes a temporary file beside the settings file and puts it in its place: a folder
// that takes no new file (read-only media, a folder the user may not write) keeps no settings,
// however writable the file in it is. The probe goes away when its handle is closed.
bool MayCreateFileIn(const std::string& folder) {
  const std::wstring wideFolder = WidePath(folder);
  if (wideFolder.empty()) return false;
  for (DWORD turn = 0; turn < 4; ++turn) {
    // Made in the narrow form and widened: std::to_wstring brings the wide printf along,
    // 10 KB of the program for two numbers.
    const std::wstring probe =
        wideFolder + WidePath("VRN20.VRN." + std::to_string(::GetCurrentProcessId()) + "." +
                              std::to_string(turn) + ".tmp");
    const HANDLE handle = ::CreateFileW(
        probe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle);
      return true;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

}  // namespace

std::string ChooseSettingsDirectory(const std::string& executableDirectory,
                                    const std::string& appDataDirectory,
                                    const std::string& fileName) {
  if (appDataDirectory.empty()) return executableDirectory;
  if (!executableDirectory.empty() && !fileName.empty() &&
      MayWriteExistingFile(executableDirectory + fileName) && MayCreateFileIn(executableDirectory))
    return executableDirectory;
  return appDataDirectory + kProgramFolder;
}

std::string RoamingAppDataDirectory() {
  PWSTR found = nullptr;
  // KF_FLAG_CREATE: a profile that lacks the folder gets it, so that the first save, which
  // makes only the program's own folder, can succeed.
  const HRESULT result = ::SHGetKnownFolderPath(kRoamingAppData, KF_FLAG_CREATE, nullptr, &found);
  std::string directory;
  if (SUCCEEDED(result) && found != nullptr) directory = Utf8Path(found);
  ::CoTaskMemFree(found);
  if (!directory.empty() && directory.back() != '\\') directory += '\\';
  return directory;
}

}  // namespace veltrane
