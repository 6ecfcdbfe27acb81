#pragma once

#include <memory>
#include <string>
#include <utility>

#include "system/system.h"

namespace veltrane {

// The file calls of the System interface, handed to the real files of one system (LinuxFiles,
// Win32Files). Base is the System interface, or a scripted system of the tests that works on
// real files.
template <typename Base, typename Files>
class WithFileCalls : public Base {
 public:
  FileOpenResult CreateFileA(const std::string& path, FileAccess access,
                             FileCreation creation) override {
    return files_.CreateFileA(path, access, creation);
  }
  bool DeleteFileA(const std::string& path) override { return files_.DeleteFileA(path); }
  bool CreateDirectoryA(const std::string& path) override { return files_.CreateDirectoryA(path); }
  bool RemoveDirectoryA(const std::string& path) override { return files_.RemoveDirectoryA(path); }
  bool ReplaceFileA(const std::string& target, const std::string& replacement,
                    std::unique_ptr<ExclusiveFile> heldTarget) override {
    return files_.ReplaceFileA(target, replacement, std::move(heldTarget));
  }

 private:
  Files files_;
};

}  // namespace veltrane
