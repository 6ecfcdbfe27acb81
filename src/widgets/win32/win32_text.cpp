/*
 * Converts byte strings to UTF-16, as strict UTF-8 first and in the ANSI code page if that fails,
 * and reads window texts.
 */
#include "widgets/win32/win32_text.h"

#include <vector>

#include "widgets/win32/win32_api.h"

namespace veltrane::widgets {

namespace {

std::wstring Converted(UINT codePage, DWORD flags, const std::string& text) {
  const int size = static_cast<int>(text.size());
  // Without a buffer the call only measures; size is explicit, so no terminating zero is counted.
  const int length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), length);
  return wide;
}

}  // namespace

std::wstring WideText(const std::string& text) {
  if (text.empty()) return {};
  std::wstring wide = Converted(CP_UTF8, MB_ERR_INVALID_CHARS, text);
  // The text has bytes, so an empty result means they were not valid UTF-8, as with a lone 0xFC.
  if (!wide.empty()) return wide;
  return Converted(CP_ACP, 0, text);
}

std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthA(window);
  // The length leaves out the terminating zero.
  std::vector<char> text(static_cast<std::size_t>(length) + 1);
  GetWindowTextA(window, text.data(), length + 1);
  return std::string(text.data());
}

}  // namespace veltrane::widgets
