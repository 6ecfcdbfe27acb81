#pragma once

#include <string>

namespace veltrane {

// WinHelp is gone from current Windows, and the guide (VELTRANE.HLP) is HTML: it is shown by
// the user's browser from a copy with an .html name in the temp folder, for the window
// toolkit's help command.

// Copies the guide to the user's temp folder as an .html file; its path, or "" on failure.
// Paths are UTF-8.
std::string CopyGuideForBrowser(const std::string& guidePath);

// Opens that copy with the program registered for .html files.
bool ShowGuide(const std::string& guidePath);

}  // namespace veltrane
