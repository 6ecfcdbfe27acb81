/*
 * Builds the one-line message for a start without a usable display. One function decides from the
 * environment whether there is anything to report, the other wraps a reason its caller already
 * has, and both end with the same command for an offscreen dry run.
 */
#include "widgets/qt/display_check.h"

namespace veltrane::widgets {

namespace {

// A variable set to an empty string counts as unset: with DISPLAY= alone the message still
// appears.
bool IsSet(const std::function<const char*(const char*)>& lookUp, const char* name) {
  const char* value = lookUp(name);
  return value != nullptr && *value != '\0';
}

std::string TryAnyway(const std::string& program) {
  return "; to try it anyway: QT_QPA_PLATFORM=offscreen VELTRANE_DRY_RUN=1 " + program;
}

}  // namespace

std::string MissingDisplayMessage(const std::string& program,
                                  const std::function<const char*(const char*)>& lookUp) {
  if (IsSet(lookUp, "DISPLAY") || IsSet(lookUp, "WAYLAND_DISPLAY") ||
      IsSet(lookUp, "QT_QPA_PLATFORM")) {
    return {};
  }
  return "veltrane: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
         "set)" +
         TryAnyway(program);
}

std::string UnreachableDisplayMessage(const std::string& program, const std::string& reason) {
  return "veltrane: no display to show the window on (" + reason + ")" + TryAnyway(program);
}

}  // namespace veltrane::widgets
