/*
 * Answers whether a program already began in a given minute, from one record kept in memory and in
 * a file.
 */
#include "engine/run_memory.h"

namespace veltrane {

bool RunMemory::RanIn(std::int32_t program, const SystemTime& at) {
  if (!read_) {
    read_ = true;
    last_ = ReadLastRunFile(system_);
  }
  return last_ && *last_ == LastRun::Of(program, at);
}

void RunMemory::Remember(std::int32_t program, const SystemTime& at) {
  last_ = LastRun::Of(program, at);
  // Keeps a later RanIn from replacing this record with the file's, which is older if the write
  // fails.
  read_ = true;
  WriteLastRunFile(system_, *last_);
}

}  // namespace veltrane
