/*
 * Answers file, registry, clock, privilege and shutdown calls from plain containers and fields
 * that a test fills in beforehand and inspects afterwards. Calls that touch this state go through
 * record first, which logs them and decides whether a scripted failure replaces the normal answer.
 * CreateFileA and OpenMachinePlan hand out a FakeFile that works directly on the entry in files,
 * so the fake must outlive its handles. Registry calls need a key from RegOpenKeyExA, which stays
 * valid until RegCloseKey.
 */
#include "support/fake_system.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

namespace veltrane::testing {
namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 0x7F can be.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Gives upper-case digits without padding, so 40 becomes "0x28". The result ends up in recorded
// call texts, so a new format would stop tests' "Name(detail)" entries from matching.
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace

// A handle on an in-memory file; closing it lets others open the file again.
class FakeFile : public ExclusiveFile {
 public:
  // Marks the entry as held, which makes CreateFileA, DeleteFileA and ReplaceFileA refuse the path
  // while this handle lives.
  FakeFile(FakeSystem& system, std::string path) : system_(system), path_(std::move(path)) {
    system_.files[path_].openHere = true;
  }
  ~FakeFile() override {
    system_.record("CloseHandle", path_);
    // Looks the entry up with find, since operator[] would bring back a file that has meanwhile
    // been removed from the map.
    auto it = system_.files.find(path_);
    if (it != system_.files.end()) it->second.openHere = false;
  }
  std::size_t ReadFile(std::uint8_t* buffer, std::size_t count) override {
    // A scripted failure does not return early: it only caps the bytes at failingReadDelivers, and
    // lastError is already set by record.
    const bool fails = system_.record("ReadFile", std::to_string(count));
    const auto& data = system_.files[path_].data;
    // The comparison keeps the unsigned subtraction from wrapping when the position lies past the
    // end. With 10 bytes of data, position 8 and count 4, 2 bytes are available and 2 are
    // returned; at the end the result is 0.
    const std::size_t available = position_ < data.size() ? data.size() - position_ : 0;
    const std::size_t taken =
        std::min({count, available, fails ? system_.failingReadDelivers : count});
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(position_), taken, buffer);
    position_ += taken;
    return taken;
  }
  std::size_t WriteFile(const std::uint8_t* bytes, std::size_t count) override {
    // A scripted failure writes nothing and leaves both position and writeBudget as they were.
    if (system_.record("WriteFile", std::to_string(count))) return 0;
    std::size_t allowed = count;
    if (system_.writeBudget >= 0) {
      // The budget is shared by all handles of the fake. With 5 left and count 8, 5 bytes are
      // written, the budget drops to 0 and the short count comes with kERROR_DISK_FULL; the next
      // write of any bytes then returns 0.
      allowed = std::min<std::size_t>(count, static_cast<std::size_t>(system_.writeBudget));
      system_.writeBudget -= static_cast<std::int64_t>(allowed);
      if (allowed < count) system_.lastError = kERROR_DISK_FULL;
    }
    auto& data = system_.files[path_].data;
    // Grows the data but never shrinks it, so writing over an existing file opened without
    // CreateAlways keeps the old bytes after the last one written.
    if (data.size() < position_ + allowed) data.resize(position_ + allowed);
    std::copy_n(bytes, allowed, data.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ += allowed;
    return allowed;
  }
  bool FlushFileBuffers() override { return !system_.record("FlushFileBuffers", path_); }

 private:
  FakeSystem& system_;
  std::string path_;
  std::size_t position_ = 0;
};

// Logs the call before deciding, so failed calls appear in calls too. One-time failures are
// checked before the lasting ones, and the exact "Name(detail)" before the bare "Name". lastError
// changes only when the call is to fail; a success leaves the earlier code in place.
bool FakeSystem::record(const std::string& name, const std::string& detail) {
  const std::string call = detail.empty() ? name : name + "(" + detail + ")";
  calls.push_back(call);
  for (const std::string* key : {&call, &name}) {
    const auto once = failingOnce.find(*key);
    if (once != failingOnce.end()) {
      // Erasing by iterator removes a single entry of the multiset, so a name put in twice fails
      // the next two matching calls.
      failingOnce.erase(once);
      lastError = failureCode;
      return true;
    }
  }
  const bool fails = failing.count(name) != 0 || failing.count(call) != 0;
  if (fails) lastError = failureCode;
  return fails;
}

std::uint32_t FakeSystem::GetLastError() {
  record("GetLastError");
  return lastError;
}

std::string FakeSystem::FormatMessageA(std::uint32_t code) {
  record("FormatMessageA", std::to_string(code));
  // A code without a text in errorTexts gives an empty string, and a scripted failure does not
  // change the answer.
  const auto text = errorTexts.find(code);
  return text != errorTexts.end() ? text->second : std::string();
}

std::vector<std::string> FakeSystem::callsStartingWith(const std::string& prefix) const {
  std::vector<std::string> result;
  // rfind with position 0 can match only at the start of the text. An empty prefix therefore
  // returns all calls.
  for (const auto& call : calls)
    if (call.rfind(prefix, 0) == 0) result.push_back(call);
  return result;
}

void FakeSystem::setLocalTime(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  const year_month_day date{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                            std::chrono::day{unsigned(day)}};
  // c_encoding counts from Sunday as 0, the numbering wDayOfWeek uses: Tuesday 2026-12-15 gives 2.
  const weekday wd{sys_days{date}};
  // The initialisers follow the field order of SystemTime, where the weekday stands between month
  // and day.
  localTime = SystemTime{static_cast<std::uint16_t>(year),
                         static_cast<std::uint16_t>(month),
                         static_cast<std::uint16_t>(wd.c_encoding()),
                         static_cast<std::uint16_t>(day),
                         static_cast<std::uint16_t>(hour),
                         static_cast<std::uint16_t>(minute),
                         static_cast<std::uint16_t>(second),
                         0};
  localMilliseconds_ = 0;
}

void FakeSystem::advance(std::uint32_t milliseconds) {
  tickCount += milliseconds;  // wraps at 2^32 like the real counter
  shiftWallClock(milliseconds);
}

// Converts the fields to one time point, adds the shift and splits the result again, so carries
// run through days, months and years. From 2027-01-01 00:00:00.000 a shift of -1 gives 2026-12-31
// 23:59:59.999 and weekday 4.
void FakeSystem::shiftWallClock(std::int64_t milliseconds) {
  using namespace std::chrono;
  const sys_days date{year_month_day{std::chrono::year{localTime.wYear},
                                     std::chrono::month{localTime.wMonth},
                                     std::chrono::day{localTime.wDay}}};
  const auto then = date + hours{localTime.wHour} + minutes{localTime.wMinute} +
                    seconds{localTime.wSecond} +
                    std::chrono::milliseconds{localTime.wMilliseconds + milliseconds};
  const auto day = floor<days>(then);
  const year_month_day ymd{day};
  // Since day was rounded down, the remainder lies between 0 and just under 24 hours, so no field
  // can come out negative.
  const hh_mm_ss clock{floor<std::chrono::milliseconds>(then - day)};
  localTime.wYear = static_cast<std::uint16_t>(int(ymd.year()));
  localTime.wMonth = static_cast<std::uint16_t>(unsigned(ymd.month()));
  localTime.wDay = static_cast<std::uint16_t>(unsigned(ymd.day()));
  localTime.wDayOfWeek = static_cast<std::uint16_t>(weekday{day}.c_encoding());
  localTime.wHour = static_cast<std::uint16_t>(clock.hours().count());
  localTime.wMinute = static_cast<std::uint16_t>(clock.minutes().count());
  localTime.wSecond = static_cast<std::uint16_t>(clock.seconds().count());
  localTime.wMilliseconds = static_cast<std::uint16_t>(clock.subseconds().count());
}

std::string FakeSystem::regText(const std::string& key, const std::string& name) const {
  // Uses find at both levels because a lookup must not create the key, which would make it exist
  // for RegOpenKeyExA. The key path is matched exactly, the value name in lower case. A missing
  // key or value gives the same empty string as an empty value.
  const auto k = registry.find(key);
  if (k == registry.end()) return std::string();
  const auto v = k->second.find(Lower(name));
  if (v == k->second.end()) return std::string();
  const auto& data = v->second.data;
  const auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
  return std::string(data.begin(), end);
}

void FakeSystem::setRegText(const std::string& key, const std::string& name,
                            const std::string& text) {
  RegValue value{kREG_SZ, std::vector<std::uint8_t>(text.begin(), text.end())};
  // The stored data includes the terminating zero, so "ab" takes 3 bytes.
  value.data.push_back(0);
  // Creates the key when it is absent, after which RegOpenKeyExA can open it.
  registry[key][Lower(name)] = std::move(value);
}

bool FakeSystem::GetVersionExA(OsVersionInfo& info) {
  if (record("GetVersionExA", std::to_string(info.dwOSVersionInfoSize))) return false;
  // The caller must fill in the structure size before the call; with another value info stays
  // untouched.
  if (info.dwOSVersionInfoSize != sizeof(OsVersionInfo)) return false;
  info.dwMajorVersion = platformId == kVER_PLATFORM_WIN32_NT ? 5 : 4;
  info.dwPlatformId = platformId;
  return true;
}

std::string FakeSystem::GetModuleFileNameA() {
  if (record("GetModuleFileNameA")) return std::string();
  return executablePath;
}

std::string FakeSystem::SettingsDirectory() {
  if (record("SettingsDirectory")) return std::string();
  return settingsDirectory;
}

std::vector<std::string> FakeSystem::MachinePlanDirectories() {
  if (record("MachinePlanDirectories")) return {};
  return machinePlanDirectories;
}

TrustedFileResult FakeSystem::OpenMachinePlan(const std::string& path) {
  if (record("OpenMachinePlan", path)) return {nullptr, kERROR_ACCESS_DENIED, {}};
  const auto it = files.find(path);
  if (it == files.end()) return {nullptr, kERROR_FILE_NOT_FOUND, {}};
  // A refusal with its reason counts only for a path that is in files; a missing one has already
  // been answered as not found.
  if (const auto refused = machinePlanRefusals.find(path); refused != machinePlanRefusals.end())
    return {nullptr, kERROR_ACCESS_DENIED, refused->second};
  if (it->second.isDirectory || it->second.foreign) return {nullptr, kERROR_ACCESS_DENIED, {}};
  return {std::make_unique<FakeFile>(*this, path), kERROR_SUCCESS, {}};
}

FileOpenResult FakeSystem::CreateFileA(const std::string& path, FileAccess access,
                                       FileCreation creation) {
  const bool forWriting = access == FileAccess::ReadWrite;
  const bool create = creation == FileCreation::CreateAlways;
  // The suffix names the mode for scripting: creation wins over access, so a ReadWrite open with
  // CreateAlways is logged as ",create", not ",write".
  if (record("CreateFileA", path + (create ? ",create" : forWriting ? ",write" : ",read")))
    return {nullptr, static_cast<long>(failureCode)};
  auto it = files.find(path);
  if (it == files.end()) {
    if (!create) return {nullptr, kERROR_FILE_NOT_FOUND};
    // directoryWritable matters only for a new file; an existing one can still be emptied by
    // CreateAlways.
    if (!directoryWritable) return {nullptr, kERROR_ACCESS_DENIED};
  } else {
    File& file = it->second;
    if (file.isDirectory || file.foreign) return {nullptr, kERROR_ACCESS_DENIED};
    if (file.heldByOther || file.openHere) return {nullptr, kERROR_SHARING_VIOLATION};
    if ((forWriting || create) && file.readOnly) return {nullptr, kERROR_ACCESS_DENIED};
  }
  // Must run before the FakeFile is built: the constructor sets openHere on the entry, and
  // replacing the entry afterwards would lose that mark.
  if (create) files[path] = File{};
  return {std::make_unique<FakeFile>(*this, path), kERROR_SUCCESS};
}

bool FakeSystem::DeleteFileA(const std::string& path) {
  if (record("DeleteFileA", path)) return false;
  auto it = files.find(path);
  if (it == files.end() || it->second.readOnly || it->second.heldByOther || it->second.openHere ||
      it->second.isDirectory)
    return false;
  files.erase(it);
  return true;
}

bool FakeSystem::CreateDirectoryA(const std::string& path) {
  if (record("CreateDirectoryA", path) || !directoryWritable) return false;
  // insert reports false for a path already in the set, so making the same directory twice fails
  // the second time.
  return directories.insert(path).second;
}

bool FakeSystem::RemoveDirectoryA(const std::string& path) {
  if (record("RemoveDirectoryA", path)) return false;
  auto it = files.find(path);
  if (it == files.end() || !it->second.isDirectory) return false;
  files.erase(it);
  return true;
}

bool FakeSystem::ReplaceFileA(const std::string& target, const std::string& replacement,
                              std::unique_ptr<ExclusiveFile> heldTarget) {
  const bool failed = record("ReplaceFileA", target);
  // Closes the caller's handle before the openHere check below, which would otherwise refuse the
  // target because of that very handle. It happens on a scripted failure too, so the caller has
  // lost the handle either way, and calls shows ReplaceFileA ahead of CloseHandle.
  heldTarget.reset();
  if (failed) return false;
  auto from = files.find(replacement);
  if (from == files.end() || from->second.openHere || from->second.heldByOther) return false;
  auto to = files.find(target);
  if (to != files.end() && (to->second.readOnly || to->second.heldByOther || to->second.openHere ||
                            to->second.isDirectory)) {
    // Read-only or directory wins over held: a target that is both reports kERROR_ACCESS_DENIED.
    lastError = to->second.readOnly || to->second.isDirectory ? kERROR_ACCESS_DENIED
                                                              : kERROR_SHARING_VIOLATION;
    return false;
  }
  // The contents are moved out before the erase, which invalidates from. The target takes over the
  // replacement's flags along with its data.
  File moved = std::move(from->second);
  files.erase(from);
  files[target] = std::move(moved);
  return true;
}

bool FakeSystem::FindWindowA(const std::string& className, const std::string& windowName) {
  if (record("FindWindowA", className + "," + windowName)) return false;
  return otherInstanceRunning;
}

InstanceMarkerResult FakeSystem::TakeInstanceMarker(const std::string& className,
                                                    const std::string& windowName) {
  // A scripted failure and a running instance give different states, so tests can tell a marker
  // that could not be set up from one that is taken.
  if (record("TakeInstanceMarker", className + "," + windowName))
    return {InstanceMarkerState::NoSafePlace, kNoInstanceMarker};
  if (otherInstanceRunning) return {InstanceMarkerState::HeldByAnother, std::string()};
  // Runs one after another on one fake take the same marker, each after the last let go.
  const std::string marker = className + "," + windowName;
  if (std::find(markersTaken.begin(), markersTaken.end(), marker) == markersTaken.end())
    markersTaken.push_back(marker);
  return {};
}

std::uint32_t FakeSystem::GetTickCount() {
  record("GetTickCount");
  return tickCount;
}

SystemTime FakeSystem::GetLocalTime() {
  record("GetLocalTime");
  return localTime;
}

std::string FakeSystem::FormatLongTime(const SystemTime& t) {
  char text[32];
  // Pads each field to two digits on a 24-hour clock, so 7:05:09 becomes "07:05:09". This call is
  // not recorded.
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned{t.wHour}, unsigned{t.wMinute},
                unsigned{t.wSecond});
  return text;
}

Handle FakeSystem::GetCurrentProcess() {
  record("GetCurrentProcess");
  return processHandle;
}

bool FakeSystem::OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle& token) {
  // token is written only on success, and only for the handle that GetCurrentProcess returns.
  if (record("OpenProcessToken", Hex(desiredAccess)) || process != processHandle) return false;
  token = tokenHandle;
  return true;
}

bool FakeSystem::LookupPrivilegeValueA(const char* systemName, const std::string& name,
                                       Luid& luid) {
  // A null systemName is logged as empty text, since building a std::string from null is
  // undefined. The detail then starts with the comma.
  if (record("LookupPrivilegeValueA", std::string(systemName ? systemName : "") + "," + name))
    return false;
  if (name != "SeShutdownPrivilege") return false;
  luid = shutdownLuid;
  return true;
}

bool FakeSystem::AdjustTokenPrivileges(Handle token, bool disableAllPrivileges,
                                       const TokenPrivileges& newState, std::uint32_t bufferLength,
                                       std::uint32_t* returnLength) {
  const bool failed =
      record("AdjustTokenPrivileges", std::string(disableAllPrivileges ? "disable" : "keep") + "," +
                                          std::to_string(bufferLength) + "," +
                                          (returnLength ? std::to_string(*returnLength) : "null"));
  // The requested state is kept even when the call fails, so tests can check what was asked for.
  adjustedPrivileges.push_back(newState);
  return !failed && token == tokenHandle;
}

bool FakeSystem::ExitWindowsEx(std::uint32_t flags, std::uint32_t reserved) {
  const bool failed =
      record("ExitWindowsEx", std::to_string(flags) + "," + std::to_string(reserved));
  // Each request is noted, failed ones included, and the poll count restarts so that onPoll is
  // counted from the latest request.
  exitRequests.push_back(flags);
  exitResultPolls = 0;
  if (!failed && lateExitAnswer) {
    lastError = kERROR_IO_PENDING;
    return false;
  }
  return !failed;
}

bool FakeSystem::GetExitRequestResult() {
  const bool failed = record("GetExitRequestResult");
  if (failed) return false;
  // A scripted failure returns before this and does not count as a poll. With onPoll 3, two calls
  // report kERROR_IO_INCOMPLETE and the third gives the answer, as do later ones until the next
  // ExitWindowsEx.
  ++exitResultPolls;
  if (!lateExitAnswer || exitResultPolls < lateExitAnswer->onPoll) {
    lastError = kERROR_IO_INCOMPLETE;
    return false;
  }
  if (lateExitAnswer->accepted) return true;
  lastError = failureCode;
  return false;
}

long FakeSystem::RegOpenKeyExA(RegKey root, const std::string& subKey, std::uint32_t options,
                               std::uint32_t samDesired, RegKey& result) {
  (void)options;
  // Cleared first, so a failed open leaves 0 rather than an old key in the caller's variable.
  result = 0;
  if (record("RegOpenKeyExA", subKey + "," + Hex(samDesired))) return kERROR_ACCESS_DENIED;
  if (root != kHKEY_LOCAL_MACHINE || registry.count(subKey) == 0) return kERROR_FILE_NOT_FOUND;
  // Key numbers are not handed out again, so using a closed key gives kERROR_INVALID_HANDLE
  // instead of reaching another key.
  result = nextKey_++;
  openKeys_[result] = subKey;
  return kERROR_SUCCESS;
}

long FakeSystem::RegQueryValueExA(RegKey key, const std::string& valueName, std::uint32_t* type,
                                  std::vector<std::uint8_t>* data) {
  // The ",data" suffix lets a test fail the read of the data while a query without it still
  // succeeds. The name is logged as the caller spelled it, not in lower case.
  if (record("RegQueryValueExA", valueName + (data ? ",data" : ""))) return kERROR_ACCESS_DENIED;
  const auto open = openKeys_.find(key);
  if (open == openKeys_.end()) return kERROR_INVALID_HANDLE;
  const auto& values = registry[open->second];
  const auto value = values.find(Lower(valueName));
  if (value == values.end()) return kERROR_FILE_NOT_FOUND;
  // type and data may each be null when the caller does not want them.
  if (type) *type = value->second.type;
  if (data) *data = value->second.data;
  return kERROR_SUCCESS;
}

long FakeSystem::RegSetValueExA(RegKey key, const std::string& valueName, std::uint32_t type,
                                const std::vector<std::uint8_t>& data) {
  if (record("RegSetValueExA", valueName)) return kERROR_ACCESS_DENIED;
  const auto open = openKeys_.find(key);
  if (open == openKeys_.end()) return kERROR_INVALID_HANDLE;
  // Replaces type and data together, or adds the value when it is new.
  registry[open->second][Lower(valueName)] = RegValue{type, data};
  return kERROR_SUCCESS;
}

long FakeSystem::RegDeleteValueA(RegKey key, const std::string& valueName) {
  if (record("RegDeleteValueA", valueName)) return kERROR_ACCESS_DENIED;
  const auto open = openKeys_.find(key);
  if (open == openKeys_.end()) return kERROR_INVALID_HANDLE;
  // erase returns the number of values removed, so 0 means the name was not there.
  return registry[open->second].erase(Lower(valueName)) ? kERROR_SUCCESS : kERROR_FILE_NOT_FOUND;
}

long FakeSystem::RegCloseKey(RegKey key) {
  if (record("RegCloseKey")) return kERROR_INVALID_HANDLE;
  // Closing the same key twice gives kERROR_INVALID_HANDLE the second time. A scripted failure
  // leaves the key open.
  return openKeys_.erase(key) ? kERROR_SUCCESS : kERROR_INVALID_HANDLE;
}

}  // namespace veltrane::testing
