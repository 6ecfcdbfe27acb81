// The shutdown right and the exit request on the real Windows API, under Wine: the token as
// the system reports it, and the exact arguments of the real ExitWindowsEx through its seam.

#include "system/win32/win32_power.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "system/win32/windows_api.h"

namespace veltrane {
namespace {

std::vector<std::pair<UINT, DWORD>> exitCalls;
BOOL exitAnswer = TRUE;

BOOL WINAPI RecordingExitWindowsEx(UINT flags, DWORD reserved) {
  exitCalls.emplace_back(flags, reserved);
  if (!exitAnswer) SetLastError(ERROR_PRIVILEGE_NOT_HELD);
  return exitAnswer;
}

// Whether the process token holds the privilege enabled, as GetTokenInformation reports it.
bool PrivilegeEnabled(const char* name) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  LUID luid{};
  LookupPrivilegeValueA(nullptr, name, &luid);
  DWORD size = 0;
  GetTokenInformation(token, ::TokenPrivileges, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  bool enabled = false;
  if (GetTokenInformation(token, ::TokenPrivileges, buffer.data(), size, &size)) {
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
      const LUID_AND_ATTRIBUTES& entry = privileges->Privileges[i];
      if (entry.Luid.LowPart == luid.LowPart && entry.Luid.HighPart == luid.HighPart)
        enabled = (entry.Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
  }
  CloseHandle(token);
  return enabled;
}

// Puts the privilege to the given state with the API itself, so each test starts known.
void SetPrivilege(const char* name, bool enabled) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  TOKEN_PRIVILEGES request{};
  request.PrivilegeCount = 1;
  LookupPrivilegeValueA(nullptr, name, &request.Privileges[0].Luid);
  request.Privileges[0].Attributes = enabled ? SE_PRIVILEGE_ENABLED : 0;
  AdjustTokenPrivileges(token, FALSE, &request, 0, nullptr, nullptr);
  CloseHandle(token);
}

// The steps of the shutdown execution enable the shutdown right and leave the others as they
// were (a request with DisableAllPrivileges would take them all away).
TEST(Win32Power, ThePrivilegeStepLeavesTheShutdownRightEnabled) {
  SetPrivilege("SeShutdownPrivilege", false);
  SetPrivilege("SeChangeNotifyPrivilege", true);
  ASSERT_FALSE(PrivilegeEnabled("SeShutdownPrivilege"));
  ASSERT_TRUE(PrivilegeEnabled("SeChangeNotifyPrivilege"));

  Win32Power power;
  Handle token = 0;
  ASSERT_TRUE(power.OpenProcessToken(power.GetCurrentProcess(),
                                     kTOKEN_ADJUST_PRIVILEGES | kTOKEN_QUERY, token));
  Luid luid;
  ASSERT_TRUE(power.LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", luid));
  std::uint32_t returnLength = 0;
  ASSERT_TRUE(power.AdjustTokenPrivileges(token, false, {1, luid, kSE_PRIVILEGE_ENABLED}, 0,
                                          &returnLength));

  EXPECT_TRUE(PrivilegeEnabled("SeShutdownPrivilege"));
  EXPECT_TRUE(PrivilegeEnabled("SeChangeNotifyPrivilege"));
}

// Every flags value reaches the real call as it is, with its reserved word; a refusal leaves
// its code for GetLastError and the system's text for it.
TEST(Win32Power, TheRealCallGetsTheFlagsAsGiven) {
  _putenv_s("VELTRANE_DRY_RUN", "");
  Win32Power power;
  power.SetExitWindowsExCall(&RecordingExitWindowsEx);
  exitCalls.clear();
  exitAnswer = TRUE;
  std::vector<std::pair<UINT, DWORD>> expected;
  for (std::uint32_t flags = 0; flags <= 15; ++flags) {
    EXPECT_TRUE(power.ExitWindowsEx(flags, 0));
    expected.emplace_back(flags, 0);
  }
  EXPECT_EQ(exitCalls, expected);

  exitAnswer = FALSE;
  EXPECT_FALSE(power.ExitWindowsEx(kEWX_POWEROFF, 0));
  const std::uint32_t code = power.GetLastError();
  EXPECT_EQ(code, static_cast<std::uint32_t>(ERROR_PRIVILEGE_NOT_HELD));
  const std::string text = power.FormatMessageA(code);
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
}

}  // namespace
}  // namespace veltrane
