#pragma once

// The program's texts are UTF-8 (the German registry errors say "für"); Windows shows wide
// texts in any language, while an ANSI ("A") call would show the UTF-8 bytes one by one.

#include <string>

namespace veltrane::widgets {

// The text as UTF-16 for the wide calls. A text that is not UTF-8 came from the system in
// its ANSI code page (a user name read from the settings file) and is read in that.
std::wstring WideText(const std::string& text);

}  // namespace veltrane::widgets
