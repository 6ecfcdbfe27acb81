#include "system/win32/help_guide.h"

#include "system/win32/wide_path.h"
#include "system/win32/windows_api.h"

// shellapi.h builds on the types of windows.h.
#include <shellapi.h>

namespace veltrane {
namespace {

constexpr const char* kGuideCopyName = "Veltrane Help.html";

}  // namespace

std::string CopyGuideForBrowser(const std::string& guidePath) {
  wchar_t temporary[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temporary);
  if (length == 0 || length > MAX_PATH) return std::string();
  const std::string copy = Utf8Path(std::wstring(temporary, length)) + kGuideCopyName;
  // The copy is made anew each time, so a newer guide beside the program always wins.
  if (!::CopyFileW(WidePath(guidePath).c_str(), WidePath(copy).c_str(), FALSE))
    return std::string();
  return copy;
}

bool ShowGuide(const std::string& guidePath) {
  const std::string copy = CopyGuideForBrowser(guidePath);
  if (copy.empty()) return false;
  // ShellExecuteW answers with a value above 32 on success.
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, L"open", WidePath(copy).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

}  // namespace veltrane
