#pragma once

// The operating system as the program uses it. Member names follow the Windows calls they
// stand for, so that each use can be held against the Windows behaviour it keeps; every
// backend (linux/, win32/, the scripted fake of the tests) implements the same contract.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

// Values of the Windows constants the program passes and tests. Prefixed so that they never
// meet the macros of the Windows headers.
inline constexpr std::uint32_t kVER_PLATFORM_WIN32_NT = 2;
inline constexpr std::uint32_t kEWX_LOGOFF = 0;
inline constexpr std::uint32_t kEWX_SHUTDOWN = 1;
inline constexpr std::uint32_t kEWX_REBOOT = 2;
inline constexpr std::uint32_t kEWX_FORCE = 4;
inline constexpr std::uint32_t kEWX_POWEROFF = 8;
inline constexpr std::uint32_t kTOKEN_ADJUST_PRIVILEGES = 0x20;
inline constexpr std::uint32_t kTOKEN_QUERY = 0x08;
inline constexpr std::uint32_t kSE_PRIVILEGE_ENABLED = 2;
inline constexpr std::uint32_t kKEY_ALL_ACCESS = 0xF003F;
inline constexpr std::uint32_t kREG_SZ = 1;
inline constexpr std::uint32_t kREG_EXPAND_SZ = 2;
inline constexpr std::uint32_t kREG_DWORD = 4;
inline constexpr long kERROR_SUCCESS = 0;
inline constexpr long kERROR_FILE_NOT_FOUND = 2;
inline constexpr long kERROR_ACCESS_DENIED = 5;
inline constexpr long kERROR_INVALID_HANDLE = 6;
inline constexpr long kERROR_WRITE_PROTECT = 19;
inline constexpr long kERROR_WRITE_FAULT = 29;
inline constexpr long kERROR_SHARING_VIOLATION = 32;
inline constexpr long kERROR_HANDLE_DISK_FULL = 39;
inline constexpr long kERROR_DISK_FULL = 112;
inline constexpr std::uint32_t kERROR_IO_INCOMPLETE = 996;
inline constexpr std::uint32_t kERROR_IO_PENDING = 997;
inline constexpr std::uint32_t kERROR_CONNECTION_ABORTED = 1236;

using Handle = std::uintptr_t;
using RegKey = std::uintptr_t;
inline constexpr RegKey kHKEY_LOCAL_MACHINE = 0x80000002;

// The layout of the Windows version record; its size field must be 148 before the query.
struct OsVersionInfo {
  std::uint32_t dwOSVersionInfoSize = 0;
  std::uint32_t dwMajorVersion = 0;
  std::uint32_t dwMinorVersion = 0;
  std::uint32_t dwBuildNumber = 0;
  std::uint32_t dwPlatformId = 0;
  std::array<char, 128> szCSDVersion{};
};
static_assert(sizeof(OsVersionInfo) == 148);

// Local date and time as the system clock gives it; wDayOfWeek 0 is Sunday.
struct SystemTime {
  std::uint16_t wYear = 0;
  std::uint16_t wMonth = 0;
  std::uint16_t wDayOfWeek = 0;
  std::uint16_t wDay = 0;
  std::uint16_t wHour = 0;
  std::uint16_t wMinute = 0;
  std::uint16_t wSecond = 0;
  std::uint16_t wMilliseconds = 0;
};

struct Luid {
  std::uint32_t LowPart = 0;
  std::int32_t HighPart = 0;
  friend bool operator==(const Luid&, const Luid&) = default;
};

// A privilege request with exactly one entry.
struct TokenPrivileges {
  std::uint32_t PrivilegeCount = 0;
  Luid PrivilegeLuid;
  std::uint32_t Attributes = 0;
};

enum class FileAccess { Read, ReadWrite };
enum class FileCreation { OpenExisting, CreateAlways };

// A file opened without sharing: while this object lives nobody else can open the file, except
// that a file opened to be read shares with others opened to be read. Destroying it closes it.
// The administrator's plan alone is read shared with everyone (OpenMachinePlan).
class ExclusiveFile {
 public:
  virtual ~ExclusiveFile() = default;
  // Reads up to count bytes; returns how many were read (0 at the end or on an error).
  virtual std::size_t ReadFile(std::uint8_t* buffer, std::size_t count) = 0;
  // Writes up to count bytes; returns how many were written. Fewer leaves the reason for
  // GetLastError, as a failed FlushFileBuffers and every failed file call of System do.
  virtual std::size_t WriteFile(const std::uint8_t* data, std::size_t count) = 0;
  // Pushes what was written to the disk.
  virtual bool FlushFileBuffers() = 0;
};

struct FileOpenResult {
  std::unique_ptr<ExclusiveFile> file;  // null on failure
  long error = kERROR_SUCCESS;          // kERROR_FILE_NOT_FOUND, kERROR_ACCESS_DENIED, ...
};

// A file opened only for reading, after the system has judged who could have written it.
struct TrustedFileResult {
  std::unique_ptr<ExclusiveFile> file;  // null on failure or refusal
  long error = kERROR_SUCCESS;          // kERROR_FILE_NOT_FOUND when there is no such file
  std::string refusal;                  // why the file is there but not to be trusted; "" if it is
};

// What taking the instance marker came to. A run without a marker could fire a plan a second
// time beside another instance, so NoSafePlace ends the start, with refusal said to the user.
enum class InstanceMarkerState { Taken, HeldByAnother, NoSafePlace };
struct InstanceMarkerResult {
  InstanceMarkerState state = InstanceMarkerState::Taken;
  std::string refusal;  // why no marker could be set up; "" unless NoSafePlace
};

class System {
 public:
  virtual ~System() = default;

  // Version query; fills info when info.dwOSVersionInfoSize is 148.
  virtual bool GetVersionExA(OsVersionInfo& info) = 0;

  // Full path of the running executable.
  virtual std::string GetModuleFileNameA() = 0;
  // Characters that end a directory in a path of this system.
  virtual std::string_view PathDelimiters() const = 0;
  // The short (8.3) form of an existing path where the system has one; else path itself.
  virtual std::string GetShortPathNameA(const std::string& path) { return path; }
  // Where the settings live, ending in a delimiter. On Windows the executable's directory when
  // it holds a settings file the user may write (a portable copy), else %APPDATA%\Veltrane\;
  // on Linux the user's own folder, $XDG_CONFIG_HOME/veltrane/ (default ~/.config/veltrane/).
  virtual std::string SettingsDirectory() = 0;
  // Why the settings folder, or the settings file in it, may not hold this user's plan; ""
  // when they may. On Linux both must be the running user's and writable by nobody else.
  virtual std::string SettingsPlaceRefusal(const std::string& /*directory*/,
                                           const std::string& /*fileName*/) {
    return {};
  }

  // Folders that may hold the administrator's plan for every user of this machine, the one
  // that counts most first, each ending in a delimiter; none where the system has no such place.
  virtual std::vector<std::string> MachinePlanDirectories() { return {}; }
  // Opens the administrator's plan for reading. Unlike CreateFileA it shares the file with
  // every other reader and locks nothing, so that no user can keep it from the others. The
  // file is refused, with the reason, unless nobody but the administrator could have written
  // it or any folder on its way.
  virtual TrustedFileResult OpenMachinePlan(const std::string& /*path*/) {
    return {nullptr, kERROR_FILE_NOT_FOUND, {}};
  }

  // Opens or creates a file, never shared. CreateAlways makes it empty (owner-only on Linux).
  virtual FileOpenResult CreateFileA(const std::string& path, FileAccess access,
                                     FileCreation creation) = 0;
  virtual bool DeleteFileA(const std::string& path) = 0;
  // Creates a directory, owner-only on Linux together with any missing parent; false when it
  // already exists or cannot be made. The path may end in a delimiter.
  virtual bool CreateDirectoryA(const std::string& path) = 0;
  // Removes an empty directory.
  virtual bool RemoveDirectoryA(const std::string& path) = 0;
  // Puts replacement in place of target in one step: at every instant target names either the
  // old file or the new one. heldTarget, when given, is target opened by the caller; it is
  // released no earlier than the system allows the replacement.
  virtual bool ReplaceFileA(const std::string& target, const std::string& replacement,
                            std::unique_ptr<ExclusiveFile> heldTarget) = 0;

  // Whether another instance's marker (application window class and title) exists.
  virtual bool FindWindowA(const std::string& className, const std::string& windowName) = 0;
  // Takes this user's one instance marker in one step, before anything else of the run. What is
  // taken lasts until the process ends.
  virtual InstanceMarkerResult TakeInstanceMarker(const std::string& className,
                                                  const std::string& windowName) = 0;

  // Milliseconds since the system started, wrapping at 2^32.
  virtual std::uint32_t GetTickCount() = 0;
  virtual SystemTime GetLocalTime() = 0;
  // The time of day of t in the user's long time format.
  virtual std::string FormatLongTime(const SystemTime& t) = 0;

  virtual Handle GetCurrentProcess() = 0;
  virtual bool OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle& token) = 0;
  // systemName null: the local system.
  virtual bool LookupPrivilegeValueA(const char* systemName, const std::string& name,
                                     Luid& luid) = 0;
  virtual bool AdjustTokenPrivileges(Handle token, bool disableAllPrivileges,
                                     const TokenPrivileges& newState, std::uint32_t bufferLength,
                                     std::uint32_t* returnLength) = 0;
  // Asks for the end of the session or of the machine; flags are kEWX_* or-ed together. Never
  // waits for the answer: false with kERROR_IO_PENDING when the request is out and the system
  // has not answered yet (GetExitRequestResult then tells how it ends).
  virtual bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reserved) = 0;
  // The answer to a request that ExitWindowsEx left pending, like GetOverlappedResult: true once
  // the system accepted it; false with kERROR_IO_INCOMPLETE while it has not answered, with
  // kERROR_CONNECTION_ABORTED when the request reached the system and the way its answer would
  // come was lost (the system may still act; no answer will come), or with the refusal's own
  // code once it said no. Never waits. A system whose ExitWindowsEx answers
  // at once (Windows) never leaves a request pending.
  virtual bool GetExitRequestResult() { return false; }
  // The error code the last failed token, exit or file call left behind.
  virtual std::uint32_t GetLastError() = 0;
  // The system's own text for an error code, in the user's language, without a line break at
  // the end; "" when the system has none.
  virtual std::string FormatMessageA(std::uint32_t code) = 0;

  // The registry; opens never create a key. Results are Windows error codes.
  virtual long RegOpenKeyExA(RegKey root, const std::string& subKey, std::uint32_t options,
                             std::uint32_t samDesired, RegKey& result) = 0;
  // With data null only tells whether the value exists and its type.
  virtual long RegQueryValueExA(RegKey key, const std::string& valueName, std::uint32_t* type,
                                std::vector<std::uint8_t>* data) = 0;
  virtual long RegSetValueExA(RegKey key, const std::string& valueName, std::uint32_t type,
                              const std::vector<std::uint8_t>& data) = 0;
  // kERROR_FILE_NOT_FOUND when the key holds no such value.
  virtual long RegDeleteValueA(RegKey key, const std::string& valueName) = 0;
  virtual long RegCloseKey(RegKey key) = 0;
};

// The directory part of path, ending in its delimiter ("" when path has none).
inline std::string ExtractFilePath(const std::string& path, std::string_view delimiters) {
  const std::size_t cut = path.find_last_of(delimiters);
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The directory of the running executable, ending in its delimiter.
inline std::string ExecutableDirectory(System& system) {
  return ExtractFilePath(system.GetModuleFileNameA(), system.PathDelimiters());
}

}  // namespace veltrane
