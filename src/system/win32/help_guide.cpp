/*
 * Shows the HTML guide by copying it under a fixed .html name into the user's temp folder and
 * handing that copy to an opener. ShowGuide copies first, then opens, and puts a failure of either
 * step into words. RemoveGuideCopy works out the same path again, so nothing is remembered between
 * the calls.
 */
#include "system/win32/help_guide.h"

#include "system/win32/wide_path.h"
#include "system/win32/windows_api.h"

// shellapi.h builds on the types of windows.h.
#include <shellapi.h>

namespace veltrane {
namespace {

constexpr const char* kGuideCopyName = "Veltrane Help.html";

std::string GuideCopyPath() {
  wchar_t temporary[MAX_PATH + 1] = {};
  // The path comes back ending in a backslash, so the name is appended directly. 0 means failure,
  // and a length above MAX_PATH is refused as not fitting.
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temporary);
  if (length == 0 || length > MAX_PATH) return std::string();
  return Utf8Path(std::wstring(temporary, length)) + kGuideCopyName;
}

// ShellExecute's answers at or below 32, for the user.
std::string WhyNotOpened(std::intptr_t answer) {
  switch (answer) {
    case SE_ERR_NOASSOC:
    case SE_ERR_ASSOCINCOMPLETE:
      return "no program is set to open .html files. Install a web browser or choose one for "
             ".html files in the Windows settings";
    case SE_ERR_ACCESSDENIED:
      return "Windows refused to open it (access denied)";
    case SE_ERR_OOM:
    case 0:
      return "there is not enough memory to start the web browser";
    default:
      return "Windows could not start the program for .html files (error " +
             std::to_string(answer) + ")";
  }
}

}  // namespace

std::string CopyGuideForBrowser(const std::string& guidePath) {
  const std::string copy = GuideCopyPath();
  if (copy.empty()) return std::string();
  // The copy is made anew each time, so a newer guide beside the program always wins.
  if (!::CopyFileW(WidePath(guidePath).c_str(), WidePath(copy).c_str(), FALSE))
    return std::string();
  return copy;
}

std::intptr_t OpenWithItsProgram(const std::string& path) {
  return reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, L"open", WidePath(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
}

std::string ShowGuide(const std::string& guidePath, const FileOpener& open) {
  const std::string copy = CopyGuideForBrowser(guidePath);
  if (copy.empty()) return "it could not be copied to the temp folder for the web browser";
  // An opener has to answer as ShellExecute does: 33 counts as opened and gives "", while 5
  // (SE_ERR_ACCESSDENIED) gives the access denied text.
  const std::intptr_t answer = open(copy);
  return answer > 32 ? std::string() : WhyNotOpened(answer);
}

void RemoveGuideCopy() {
  const std::string copy = GuideCopyPath();
  if (!copy.empty()) ::DeleteFileW(WidePath(copy).c_str());
}

}  // namespace veltrane
