#pragma once

// Where the automatic logon keeps its values, shared by the engine that writes them and the
// restore utility that puts the old ones back.

namespace veltrane {

inline constexpr const char* kWinlogonKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Winlogon";
inline constexpr const char* kRunOnceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
inline constexpr const char* kDefaultUserNameValue = "DefaultUserName";
inline constexpr const char* kDefaultPasswordValue = "DefaultPassword";
inline constexpr const char* kRestoreUtility = "VRNUtil.exe";

}  // namespace veltrane
