#pragma once

#include <cstdint>
#include <optional>

#include "store/last_run_file.h"
#include "system/system.h"

namespace veltrane {

// Which program began in which minute, for this run and, through the file beside the
// settings, for the next start within that minute.
class RunMemory {
 public:
  explicit RunMemory(System& system) : system_(system) {}

  // Whether program began in the minute of at, in this run or one before it.
  bool RanIn(std::int32_t program, const SystemTime& at);
  // Program begins now, in the minute of at. A file that cannot be written leaves the
  // memory of this run.
  void Remember(std::int32_t program, const SystemTime& at);

 private:
  System& system_;
  // Read once, at the first question: a start with nothing due never touches the file.
  bool read_ = false;
  std::optional<LastRun> last_;
};

}  // namespace veltrane
