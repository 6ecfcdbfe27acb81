#include "system/win32/win32_files.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "system/win32/wide_path.h"
#include "system/win32/windows_api.h"

namespace veltrane {
namespace {

// One call of ReadFile or WriteFile moves at most a DWORD's worth.
constexpr std::size_t kLargestTransfer = std::numeric_limits<DWORD>::max();

class Win32File final : public ExclusiveFile {
 public:
  explicit Win32File(HANDLE handle) : handle_(handle) {}
  ~Win32File() override { ::CloseHandle(handle_); }
  Win32File(const Win32File&) = delete;
  Win32File& operator=(const Win32File&) = delete;

  std::size_t ReadFile(std::uint8_t* buffer, std::size_t count) override {
    std::size_t done = 0;
    while (done < count) {
      DWORD read = 0;
      const DWORD asked = static_cast<DWORD>(std::min(count - done, kLargestTransfer));
      if (!::ReadFile(handle_, buffer + done, asked, &read, nullptr) || read == 0) break;
      done += read;
    }
    return done;
  }

  std::size_t WriteFile(const std::uint8_t* data, std::size_t count) override {
    std::size_t done = 0;
    while (done < count) {
      DWORD written = 0;
      const DWORD asked = static_cast<DWORD>(std::min(count - done, kLargestTransfer));
      if (!::WriteFile(handle_, data + done, asked, &written, nullptr)) break;
      // A write that moves nothing has met the end of the room on the disk.
      if (written == 0) {
        ::SetLastError(ERROR_DISK_FULL);
        break;
      }
      done += written;
    }
    return done;
  }

  bool FlushFileBuffers() override { return ::FlushFileBuffers(handle_) != 0; }

 private:
  HANDLE handle_;
};

}  // namespace

FileOpenResult Win32Files::CreateFileA(const std::string& path, FileAccess access,
                                       FileCreation creation) {
  const DWORD desiredAccess =
      access == FileAccess::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = creation == FileCreation::CreateAlways ? CREATE_ALWAYS : OPEN_EXISTING;
  // Loads share with loads: two starts reading the plan at once must not see each other as
  // a file that cannot be read. Anything that writes still keeps everyone else out.
  const DWORD sharing =
      access == FileAccess::Read && creation == FileCreation::OpenExisting ? FILE_SHARE_READ : 0;
  // A read-only file is never emptied, whatever the file system would allow the process (Wine
  // run by root opens it): it would pass its attribute on to the settings file it replaces.
  if (creation == FileCreation::CreateAlways) {
    const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      ::SetLastError(ERROR_ACCESS_DENIED);
      return {nullptr, kERROR_ACCESS_DENIED};
    }
  }
  const HANDLE handle = ::CreateFileW(WidePath(path).c_str(), desiredAccess, sharing, nullptr,
                                      disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A file in a folder that is not there yet (the settings folder before the first save) is
    // as missing as any other.
    if (error == ERROR_PATH_NOT_FOUND) return {nullptr, kERROR_FILE_NOT_FOUND};
    return {nullptr, static_cast<long>(error)};
  }
  return {std::make_unique<Win32File>(handle), kERROR_SUCCESS};
}

bool Win32Files::DeleteFileA(const std::string& path) {
  return ::DeleteFileW(WidePath(path).c_str()) != 0;
}

bool Win32Files::CreateDirectoryA(const std::string& path) {
  return ::CreateDirectoryW(WidePath(path).c_str(), nullptr) != 0;
}

bool Win32Files::RemoveDirectoryA(const std::string& path) {
  return ::RemoveDirectoryW(WidePath(path).c_str()) != 0;
}

bool Win32Files::ReplaceFileA(const std::string& target, const std::string& replacement,
                              std::unique_ptr<ExclusiveFile> heldTarget) {
  // Windows renames nothing over a file that is open without delete sharing, our own handle
  // included: the hold ends here, just before the rename.
  heldTarget.reset();
  const std::wstring wideTarget = WidePath(target);
  // A read-only file is never replaced, whatever the file system would allow the process.
  const DWORD attributes = ::GetFileAttributesW(wideTarget.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return ::MoveFileExW(WidePath(replacement).c_str(), wideTarget.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace veltrane
