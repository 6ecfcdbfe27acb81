#pragma once

#include <sys/stat.h>

#include <string>

namespace veltrane {

// The user's settings folder by the XDG rules: $XDG_CONFIG_HOME/veltrane/ where that value is
// an absolute path (a relative one is ignored, as the rules ask), else <home>/.config/veltrane/
// with home an absolute path; "" where neither holds. Null stands for an unset variable.
std::string SettingsDirectoryFrom(const char* xdgConfigHome, const char* home);

// The same for this process: the environment first, the user's entry in the password database
// where HOME is of no use, and the executable's directory as the last resort.
std::string LinuxSettingsDirectory(const std::string& executableDirectory);

// Why the folder, or fileName in it, may not hold the plan of the user running this process:
// either belongs to another user or may be written by others, a folder above it lets others
// put something else in its place, or it is missing and would have to be made in a folder
// that is not the user's. "" when both may be used, a folder or file not made yet included.
std::string SettingsPlaceRefusal(const std::string& directory, const std::string& fileName);

// Why the names leading to folder cannot be trusted to stay what they are: a folder above it
// (as written, and where its links lead) that another user owns or that others may write
// without the sticky bit; root's folders are trusted. "" when none.
std::string FolderChainRefusal(const std::string& folder);

// Why folder, missing, may not be made: the nearest folder above it that exists is not the
// running user's own. "" when folder exists or may be made.
std::string MissingFolderRefusal(const std::string& folder);

// Whether this process may make a folder inside parent (its status) without leaving anything
// of its own in another user's place: parent is the effective user's, or root's and sticky.
bool MayMakeFolderIn(const struct stat& parent);

// Whether a folder that exists is this user's alone to write: owned by the effective user and
// writable by neither group nor others.
bool IsPrivateDirectory(const std::string& directory);

}  // namespace veltrane
