#include "system/linux/linux_settings_directory.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace veltrane {
namespace {

constexpr const char* kFolderName = "veltrane/";

// Someone else could swap the plan under our feet or write one for us that fires.
constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;

std::string Refusal(const std::string& what, const std::string& path) {
  struct stat status {};
  // A link is followed: what counts is who owns and may write the place it leads to.
  if (stat(path.c_str(), &status) != 0) return std::string();
  if (status.st_uid != geteuid()) return what + " " + path + " belongs to another user";
  if ((status.st_mode & kWritableByOthers) != 0)
    return what + " " + path + " can be written by other users";
  return std::string();
}

// Whoever may rename entries of a folder can put another folder under a name in it between
// our check and our open. Root may anyway; in a sticky folder only an entry's owner and the
// folder's owner may.
bool OthersMayRenameIn(const struct stat& folder) {
  if (folder.st_uid != geteuid() && folder.st_uid != 0) return true;
  return (folder.st_mode & kWritableByOthers) != 0 && (folder.st_mode & S_ISVTX) == 0;
}

// The folders in which the names of path are looked up, from the root down: each prefix of
// the path as written (links followed), and each prefix of where it leads. A link's own
// folder is in the first list, its target's folders in the second.
std::vector<std::string> FoldersAbove(const std::string& path) {
  std::vector<std::string> folders{"/"};
  const auto addPrefixes = [&folders](const std::string& full) {
    for (std::size_t cut = full.find('/', 1); cut != std::string::npos;
         cut = full.find('/', cut + 1))
      folders.push_back(full.substr(0, cut));
  };
  addPrefixes(path);
  if (char* real = realpath(path.c_str(), nullptr); real != nullptr) {
    addPrefixes(real);
    std::free(real);
  }
  return folders;
}

bool IsAbsolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string HomeFromPasswordDatabase() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return std::string();
  return IsAbsolute(found->pw_dir) ? std::string(found->pw_dir) : std::string();
}

}  // namespace

std::string SettingsDirectoryFrom(const char* xdgConfigHome, const char* home) {
  if (IsAbsolute(xdgConfigHome)) return WithSlash(xdgConfigHome) + kFolderName;
  if (IsAbsolute(home)) return WithSlash(home) + ".config/" + kFolderName;
  return std::string();
}

std::string LinuxSettingsDirectory(const std::string& executableDirectory) {
  const char* xdgConfigHome = std::getenv("XDG_CONFIG_HOME");
  std::string directory = SettingsDirectoryFrom(xdgConfigHome, std::getenv("HOME"));
  if (directory.empty()) {
    const std::string home = HomeFromPasswordDatabase();
    directory = SettingsDirectoryFrom(nullptr, home.empty() ? nullptr : home.c_str());
  }
  return directory.empty() ? executableDirectory : directory;
}

bool MayMakeFolderIn(const struct stat& parent) {
  if (!S_ISDIR(parent.st_mode)) return false;
  if (parent.st_uid == geteuid()) return true;
  // A shared sticky folder such as /tmp: what we make there stays ours alone.
  return parent.st_uid == 0 && (parent.st_mode & S_ISVTX) != 0;
}

std::string FolderChainRefusal(const std::string& folder) {
  for (const std::string& above : FoldersAbove(folder)) {
    struct stat status {};
    // A folder not there yet is made by a save, and only under a folder of the user's own.
    if (stat(above.c_str(), &status) != 0) continue;
    if (OthersMayRenameIn(status))
      return "The folder " + above +
             (status.st_uid != geteuid() && status.st_uid != 0 ? " belongs to another user"
                                                               : " can be written by other users");
  }
  return std::string();
}

std::string MissingFolderRefusal(const std::string& folder) {
  std::string missing = folder;
  struct stat status {};
  while (stat(missing.c_str(), &status) != 0) {
    const std::size_t cut = missing.find_last_of('/');
    if (cut == std::string::npos || cut == 0) return std::string();
    const std::string above = missing.substr(0, cut);
    if (stat(above.c_str(), &status) == 0) {
      if (!MayMakeFolderIn(status))
        return "The folder " + missing + " is missing and may not be made in " + above +
               ", which belongs to another user";
      return std::string();
    }
    missing = above;
  }
  return std::string();
}

std::string SettingsPlaceRefusal(const std::string& directory, const std::string& fileName) {
  std::string folder = directory;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::string refusal = MissingFolderRefusal(folder);
  if (refusal.empty()) refusal = FolderChainRefusal(folder);
  if (refusal.empty()) refusal = Refusal("The settings folder", folder);
  if (refusal.empty()) refusal = Refusal("The settings file", WithSlash(folder) + fileName);
  return refusal;
}

bool IsPrivateDirectory(const std::string& directory) {
  struct stat status {};
  return stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == geteuid() && (status.st_mode & kWritableByOthers) == 0;
}

}  // namespace veltrane
