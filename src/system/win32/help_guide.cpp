#include "system/win32/help_guide.h"

#include "system/win32/windows_api.h"

// shellapi.h builds on the types of windows.h.
#include <shellapi.h>

namespace veltrane {
namespace {

constexpr const char* kGuideCopyName = "Veltrane Help.html";

}  // namespace

std::string CopyGuideForBrowser(const std::string& guidePath) {
  char temporary[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathA(sizeof temporary, temporary);
  if (length == 0 || length > MAX_PATH) return std::string();
  const std::string copy = std::string(temporary, length) + kGuideCopyName;
  // The copy is made anew each time, so a newer guide beside the program always wins.
  if (!::CopyFileA(guidePath.c_str(), copy.c_str(), FALSE)) return std::string();
  return copy;
}

bool ShowGuide(const std::string& guidePath) {
  const std::string copy = CopyGuideForBrowser(guidePath);
  if (copy.empty()) return false;
  // ShellExecuteA answers with a value above 32 on success.
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteA(nullptr, "open", copy.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

}  // namespace veltrane
