#pragma once

#include <memory>
#include <string>

#include "system/system.h"

namespace veltrane {

// Paths are UTF-8 and go to the wide calls (CreateFileW, MoveFileExW, ...). Files opened with
// share mode 0: while one handle is open, every other open of the file fails
// with ERROR_SHARING_VIOLATION, in this process and in any other.
class Win32Files {
 public:
  FileOpenResult CreateFileA(const std::string& path, FileAccess access, FileCreation creation);
  bool DeleteFileA(const std::string& path);
  bool CreateDirectoryA(const std::string& path);
  bool RemoveDirectoryA(const std::string& path);
  // MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH: one rename on the
  // volume, which also serves the first save, when there is no target yet.
  bool ReplaceFileA(const std::string& target, const std::string& replacement,
                    std::unique_ptr<ExclusiveFile> heldTarget);
};

}  // namespace veltrane
