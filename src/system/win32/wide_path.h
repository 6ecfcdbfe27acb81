#pragma once

#include <string>

namespace veltrane {

// Paths cross the system interface as UTF-8 and meet Windows as UTF-16, so that a folder or
// user name outside the ANSI code page ("Łukasz", "山田") names the same file on both sides.

// "" for text that is not UTF-8: such a path names no file rather than another one.
std::wstring WidePath(const std::string& utf8);
std::string Utf8Path(const std::wstring& wide);

}  // namespace veltrane
