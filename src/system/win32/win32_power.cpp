/*
 * Carries the steps of ending a Windows session: open the process token, look up a privilege,
 * adjust it in the token, then send the exit request. Each method converts between the program's
 * own types and those of Windows, and the caller keeps the order. The only state is the pointer
 * through which the exit request goes, which starts as the real ExitWindowsEx.
 */
#include "system/win32/win32_power.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "system/win32/windows_api.h"

namespace veltrane {
namespace {

bool DryRun() {
  // Read anew at each request. Only the exact text "1" counts, so "01" or "true" leaves the
  // request real.
  const char* value = std::getenv("VELTRANE_DRY_RUN");
  return value != nullptr && std::string_view(value) == "1";
}

HANDLE ToHandle(Handle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

std::string DescribeExitFlags(std::uint32_t flags) {
  std::string text;
  const auto add = [&text](const char* name) {
    if (!text.empty()) text += " | ";
    text += name;
  };
  if ((flags & kEWX_SHUTDOWN) != 0) add("EWX_SHUTDOWN");
  if ((flags & kEWX_REBOOT) != 0) add("EWX_REBOOT");
  if ((flags & kEWX_POWEROFF) != 0) add("EWX_POWEROFF");
  // EWX_LOGOFF is 0: it is what a request without any of the three above means.
  if (text.empty()) add("EWX_LOGOFF");
  // Added after the test for an empty text, so kEWX_FORCE alone reads "EWX_LOGOFF | EWX_FORCE".
  if ((flags & kEWX_FORCE) != 0) add("EWX_FORCE");
  return text;
}

Win32Power::Win32Power() : exitWindowsEx_(&::ExitWindowsEx) {}

Handle Win32Power::GetCurrentProcess() {
  return reinterpret_cast<Handle>(::GetCurrentProcess());
}

bool Win32Power::OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle& token) {
  HANDLE opened = nullptr;
  const bool done = ::OpenProcessToken(ToHandle(process), desiredAccess, &opened) != 0;
  // On failure token becomes 0, so no stale value is left with the caller.
  token = done ? reinterpret_cast<Handle>(opened) : 0;
  return done;
}

bool Win32Power::LookupPrivilegeValueA(const char* systemName, const std::string& name,
                                       Luid& luid) {
  LUID found{};
  if (!::LookupPrivilegeValueA(systemName, name.c_str(), &found)) return false;
  luid.LowPart = found.LowPart;
  luid.HighPart = found.HighPart;
  return true;
}

bool Win32Power::AdjustTokenPrivileges(Handle token, bool disableAllPrivileges,
                                       const TokenPrivileges& newState, std::uint32_t bufferLength,
                                       std::uint32_t* returnLength) {
  // TOKEN_PRIVILEGES has room for one entry, so newState.PrivilegeCount must not exceed 1.
  TOKEN_PRIVILEGES request{};
  request.PrivilegeCount = newState.PrivilegeCount;
  request.Privileges[0].Luid.LowPart = newState.PrivilegeLuid.LowPart;
  request.Privileges[0].Luid.HighPart = newState.PrivilegeLuid.HighPart;
  request.Privileges[0].Attributes = newState.Attributes;
  DWORD length = returnLength != nullptr ? *returnLength : 0;
  // Windows reports success here even if the token lacks the privilege. GetLastError then gives
  // ERROR_NOT_ALL_ASSIGNED, so the caller must ask for it right after this call.
  const bool done = ::AdjustTokenPrivileges(ToHandle(token), disableAllPrivileges ? TRUE : FALSE,
                                            &request, bufferLength, nullptr,
                                            returnLength != nullptr ? &length : nullptr) != 0;
  if (returnLength != nullptr) *returnLength = length;
  return done;
}

bool Win32Power::ExitWindowsEx(std::uint32_t flags, std::uint32_t reserved) {
  if (DryRun()) {
    std::fputs(("veltrane: dry run: ExitWindowsEx(" + DescribeExitFlags(flags) + ", " +
                std::to_string(reserved) + ") not sent\n")
                   .c_str(),
               stderr);
    std::fflush(stderr);
    return true;
  }
  // True means that the request was accepted; the session ends later, while the program is still
  // running.
  return exitWindowsEx_(flags, reserved) != 0;
}

std::uint32_t Win32Power::GetLastError() {
  return ::GetLastError();
}

std::string Win32Power::FormatMessageA(std::uint32_t code) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of a pointer,
  // hence the cast; LocalFree releases the text. Ignoring inserts leaves marks such as %1 in
  // place, since no arguments are supplied for them.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide;
  if (length != 0 && text != nullptr) wide.assign(text, length);
  if (text != nullptr) ::LocalFree(text);
  // System messages end in a line break: "Access is denied.\r\n" becomes "Access is denied.",
  // ready to stand inside a sentence.
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' '))
    wide.pop_back();
  if (wide.empty()) return std::string();
  // The first call only measures. As the length is given explicitly, no terminating zero is
  // counted or written.
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), result.data(),
                          size, nullptr, nullptr);
  }
  return result;
}

}  // namespace veltrane
