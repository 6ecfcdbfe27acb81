#pragma once

#include <functional>
#include <string>

namespace veltrane::widgets {

// The one line that tells a user started without a display what is missing and how to try the
// program anyway; empty when DISPLAY or WAYLAND_DISPLAY is set, or QT_QPA_PLATFORM picks a
// platform (offscreen needs no display). lookUp reads the environment (null for unset).
std::string MissingDisplayMessage(const std::string& program,
                                  const std::function<const char*(const char*)>& lookUp);

// The same line when a display is named but Qt cannot open it (the server is gone, say): the
// reason Qt gave, in brackets.
std::string UnreachableDisplayMessage(const std::string& program, const std::string& reason);

}  // namespace veltrane::widgets
