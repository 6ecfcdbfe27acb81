#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "system/system.h"

namespace veltrane {

// Reads up to count bytes from fd, going on after signals and short reads; what it got.
std::size_t ReadFully(int fd, std::uint8_t* buffer, std::size_t count);

// Files held with a kernel lock: "no sharing" among the programs that ask for it, except that
// readers share with readers. A lock that is held elsewhere is waited for a short while.
class LinuxFiles {
 public:
  FileOpenResult CreateFileA(const std::string& path, FileAccess access, FileCreation creation);
  // Refuses a file that another program holds, as Windows does.
  bool DeleteFileA(const std::string& path);
  // Makes the missing directories of path owner-only, each only inside a folder of the
  // running user's own (or a sticky one of root's); true when the last one was made here.
  bool CreateDirectoryA(const std::string& path);
  bool RemoveDirectoryA(const std::string& path);
  bool ReplaceFileA(const std::string& target, const std::string& replacement,
                    std::unique_ptr<ExclusiveFile> heldTarget);
};

}  // namespace veltrane
