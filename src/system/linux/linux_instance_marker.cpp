#include "system/linux/linux_instance_marker.h"

namespace veltrane {

// TODO(foundation): the lock file.
LinuxInstanceMarker::~LinuxInstanceMarker() = default;
bool LinuxInstanceMarker::FindWindowA(const std::string&, const std::string&) { return false; }
void LinuxInstanceMarker::TakeInstanceMarker(const std::string&, const std::string&) {}

}  // namespace veltrane
