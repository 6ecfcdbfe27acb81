/*
 * Turns a program's action bytes into exit flags, the flags into words for the user, and a number
 * of seconds into readable text, without keeping any state.
 */
#include "engine/exit_action.h"

#include "system/system.h"

namespace veltrane {

// Every action byte that is set is or-ed in. The shutdown execution passes the record as the
// window shows it, which holds one action.
std::uint32_t ExitFlags(const ShutdownProgram& program) {
  std::uint32_t flags = 0;
  // With kEWX_LOGOFF being 0, this leaves no bit behind; the wording functions reach log off only
  // as their last return.
  if (program.LogOff != 0) flags |= kEWX_LOGOFF;
  if (program.PowerOff != 0) flags |= kEWX_POWEROFF;
  if (program.Reboot != 0) flags |= kEWX_REBOOT;
  if (program.ShutDown != 0) flags |= kEWX_SHUTDOWN;
  if (program.Forced != 0) flags |= kEWX_FORCE;
  return flags;
}

const char* ActionWords(std::uint32_t flags) {
  if ((flags & kEWX_REBOOT) != 0) return "restart the computer";
  if ((flags & kEWX_POWEROFF) != 0) return "turn the power off";
  if ((flags & kEWX_SHUTDOWN) != 0) return "shut the computer down";
  return "end the session";
}

// Tests the flags in the same order as ActionWords, so both name the same action when several are
// set.
const char* ActionTitle(std::uint32_t flags) {
  if ((flags & kEWX_REBOOT) != 0) return "Restart";
  if ((flags & kEWX_POWEROFF) != 0) return "Power off";
  if ((flags & kEWX_SHUTDOWN) != 0) return "Shut down";
  return "Log off";
}

std::string DescribeSpan(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const std::int64_t hours = seconds / 3600;
  const std::int64_t minutes = seconds / 60 % 60;
  std::string text;
  if (hours > 0) text += std::to_string(hours) + " h ";
  // Zero minutes still show once there are hours: 3605 gives "1 h 0 min 5 s", 45 only "45 s".
  if (hours > 0 || minutes > 0) text += std::to_string(minutes) + " min ";
  return text + std::to_string(seconds % 60) + " s";
}

}  // namespace veltrane
