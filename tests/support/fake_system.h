#pragma once

// A scripted system for the tests: every call is recorded in order, any call can be made to
// fail, files and registry live in memory, and the clocks are virtual.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "system/system.h"

namespace veltrane::testing {

// Why a failed TakeInstanceMarker could not set up a marker.
inline constexpr const char* kNoInstanceMarker = "no safe place for the instance lock (fake)";

class FakeSystem : public System {
 public:
  struct File {
    std::vector<std::uint8_t> data;
    bool readOnly = false;     // like the read-only attribute: no write, delete or replace
    bool heldByOther = false;  // another process holds it without sharing
    bool isDirectory = false;
    bool openHere = false;  // held by one of our own open handles
    bool foreign = false;   // another user's owner-only file: no open, but may be deleted
  };
  struct RegValue {
    std::uint32_t type = kREG_SZ;
    std::vector<std::uint8_t> data;
  };

  // Every call in order, as "Name" or "Name(detail)".
  std::vector<std::string> calls;
  // Calls that fail: "Name" fails every such call, "Name(detail)" only that one.
  std::set<std::string> failing;
  // Calls that fail once, the next time they are made, named as in failing.
  std::multiset<std::string> failingOnce;

  std::uint32_t platformId = kVER_PLATFORM_WIN32_NT;
  std::string executablePath = "/opt/veltrane/veltrane";
  std::string settingsDirectory = "/home/tester/.config/veltrane/";
  std::string settingsRefusal;  // why the settings place may not be used; "" when it may
  // Refusals of single places by folder, before settingsRefusal.
  std::map<std::string, std::string> placeRefusals;
  std::map<std::string, std::string> shortPaths;  // paths that have a short form

  // The administrator's plan: its folders, and the files of files refused with a reason.
  std::vector<std::string> machinePlanDirectories;
  std::map<std::string, std::string> machinePlanRefusals;

  std::map<std::string, File> files;
  std::set<std::string> directories;
  bool directoryWritable = true;  // new files can be created
  // Bytes writes may still write (then the disk is full); -1: no limit.
  std::int64_t writeBudget = -1;
  // Bytes a failing ReadFile still delivers before its error, as a read the disk cut short;
  // the next read goes on after them.
  std::size_t failingReadDelivers = 0;

  bool otherInstanceRunning = false;
  std::vector<std::string> markersTaken;  // each marker once, however many runs took it

  std::uint32_t tickCount = 0;
  SystemTime localTime{2026, 12, 2, 15, 12, 0, 0, 0};  // Tuesday 2026-12-15 12:00:00

  Luid shutdownLuid{0x13, 0};
  Handle processHandle = 0xFFFF;
  Handle tokenHandle = 0x1234;
  std::vector<std::uint32_t> exitRequests;
  // A system that answers the exit request late: ExitWindowsEx leaves it pending, and the
  // answer comes on the given GetExitRequestResult call (1: the first), accepted or refused
  // (then with failureCode). Unset: ExitWindowsEx answers at once.
  struct LateExitAnswer {
    int onPoll = 1;
    bool accepted = true;
  };
  std::optional<LateExitAnswer> lateExitAnswer;
  int exitResultPolls = 0;  // GetExitRequestResult calls since the last ExitWindowsEx
  std::vector<TokenPrivileges> adjustedPrivileges;
  // What a failing call leaves for GetLastError, and the system's texts for codes.
  std::uint32_t failureCode = kERROR_ACCESS_DENIED;
  std::uint32_t lastError = 0;
  std::map<std::uint32_t, std::string> errorTexts = {{kERROR_ACCESS_DENIED, "Access is denied."}};

  // Keys by full path; a key exists when it is in the map. Value names are compared without
  // regard to case, as the registry does.
  std::map<std::string, std::map<std::string, RegValue>> registry;

  // Calls whose text starts with prefix, in order.
  std::vector<std::string> callsStartingWith(const std::string& prefix) const;
  void fail(const std::string& call) { failing.insert(call); }
  void failOnce(const std::string& call) { failingOnce.insert(call); }
  // Sets the local time; the weekday follows from the date.
  void setLocalTime(int year, int month, int day, int hour, int minute, int second);
  // Moves the virtual tick counter (and the local time with it) on by milliseconds.
  void advance(std::uint32_t milliseconds);
  // The wall clock set back (negative) or forward, the tick counter left as it is.
  void shiftWallClock(std::int64_t milliseconds);
  // A registry value as text (up to its first zero byte).
  std::string regText(const std::string& key, const std::string& name) const;
  void setRegText(const std::string& key, const std::string& name, const std::string& text);

  bool GetVersionExA(OsVersionInfo& info) override;
  std::string GetModuleFileNameA() override;
  std::string_view PathDelimiters() const override { return "/"; }
  std::string SettingsDirectory() override;
  std::string GetShortPathNameA(const std::string& path) override {
    const auto found = shortPaths.find(path);
    return found == shortPaths.end() ? path : found->second;
  }
  std::string SettingsPlaceRefusal(const std::string& directory, const std::string&) override {
    const auto found = placeRefusals.find(directory);
    return found != placeRefusals.end() ? found->second : settingsRefusal;
  }
  std::vector<std::string> MachinePlanDirectories() override;
  // Reads a file of files; a held one is still read, as the real one is shared.
  TrustedFileResult OpenMachinePlan(const std::string& path) override;
  FileOpenResult CreateFileA(const std::string& path, FileAccess access,
                             FileCreation creation) override;
  bool DeleteFileA(const std::string& path) override;
  // Made directories go to directories; a directory where a file is looked for is an entry of
  // files with isDirectory set, and counts as empty.
  bool CreateDirectoryA(const std::string& path) override;
  bool RemoveDirectoryA(const std::string& path) override;
  bool ReplaceFileA(const std::string& target, const std::string& replacement,
                    std::unique_ptr<ExclusiveFile> heldTarget) override;
  bool FindWindowA(const std::string& className, const std::string& windowName) override;
  InstanceMarkerResult TakeInstanceMarker(const std::string& className,
                                          const std::string& windowName) override;
  std::uint32_t GetTickCount() override;
  SystemTime GetLocalTime() override;
  std::string FormatLongTime(const SystemTime& t) override;
  Handle GetCurrentProcess() override;
  bool OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle& token) override;
  bool LookupPrivilegeValueA(const char* systemName, const std::string& name, Luid& luid) override;
  bool AdjustTokenPrivileges(Handle token, bool disableAllPrivileges,
                             const TokenPrivileges& newState, std::uint32_t bufferLength,
                             std::uint32_t* returnLength) override;
  bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reserved) override;
  bool GetExitRequestResult() override;
  std::uint32_t GetLastError() override;
  std::string FormatMessageA(std::uint32_t code) override;
  long RegOpenKeyExA(RegKey root, const std::string& subKey, std::uint32_t options,
                     std::uint32_t samDesired, RegKey& result) override;
  long RegQueryValueExA(RegKey key, const std::string& valueName, std::uint32_t* type,
                        std::vector<std::uint8_t>* data) override;
  long RegSetValueExA(RegKey key, const std::string& valueName, std::uint32_t type,
                      const std::vector<std::uint8_t>& data) override;
  long RegDeleteValueA(RegKey key, const std::string& valueName) override;
  long RegCloseKey(RegKey key) override;

  // Records a call and tells whether it is to fail.
  bool record(const std::string& name, const std::string& detail = std::string());

 private:
  friend class FakeFile;
  std::map<RegKey, std::string> openKeys_;
  RegKey nextKey_ = 0x100;
  std::uint64_t localMilliseconds_ = 0;  // milliseconds into localTime's second
};

}  // namespace veltrane::testing
