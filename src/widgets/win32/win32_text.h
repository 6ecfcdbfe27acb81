#pragma once

// The program's texts are UTF-8 (the German registry errors say "für"); Windows shows wide
// texts in any language, while an ANSI ("A") call would show the UTF-8 bytes one by one.

#include <string>

#include "widgets/win32/win32_api.h"

namespace veltrane::widgets {

// The text as UTF-16 for the wide calls. A text that is not UTF-8 came from the system in
// its ANSI code page (a user name read from the settings file) and is read in that.
std::wstring WideText(const std::string& text);

// The window's text as the ANSI calls give it.
std::string WindowText(HWND window);

}  // namespace veltrane::widgets
