#include "system/linux/linux_files.h"

namespace veltrane {

// TODO(foundation): kernel-locked files.
FileOpenResult LinuxFiles::CreateFileA(const std::string&, FileAccess, FileCreation) {
  return {nullptr, kERROR_ACCESS_DENIED};
}
bool LinuxFiles::DeleteFileA(const std::string&) { return false; }
bool LinuxFiles::ReplaceFileA(const std::string&, const std::string&,
                              std::unique_ptr<ExclusiveFile>) {
  return false;
}

}  // namespace veltrane
