#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace veltrane {

// WinHelp is gone from current Windows, and the guide (VELTRANE.HLP) is HTML: it is shown by
// the user's browser from a copy with an .html name in the temp folder, for the window
// toolkit's help command.

// Copies the guide to the user's temp folder as an .html file; its path, or "" on failure.
// Paths are UTF-8.
std::string CopyGuideForBrowser(const std::string& guidePath);

// Opens a file with the program registered for its type; ShellExecute's answer, above 32 when
// it was opened.
using FileOpener = std::function<std::intptr_t(const std::string& path)>;
std::intptr_t OpenWithItsProgram(const std::string& path);

// Opens that copy with the program registered for .html files. "" when it is shown, else why
// not, for the user: a guide that is there but cannot be opened is no missing guide.
std::string ShowGuide(const std::string& guidePath, const FileOpener& open = OpenWithItsProgram);

// Removes the copy as the run ends: a browser has long read it by then, and nothing of the
// program is left in the user's temp folder once it is uninstalled.
void RemoveGuideCopy();

}  // namespace veltrane
