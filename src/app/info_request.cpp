/*
 * Looks through the arguments for an exact match with one of two options and returns the text,
 * leaving the writing and its exit status to a separate step.
 */
#include "app/info_request.h"

#include <cstdio>

namespace veltrane {
namespace {

constexpr const char* kUsage =
    "Usage: veltrane [PROGRAM]\n"
    "       veltrane --help | --version\n"
    "\n"
    "Ends the desktop session or turns the machine off at planned times: ten numbered\n"
    "shutdown programs, one window with a clock, an icon in the notification area.\n"
    "\n"
    "  PROGRAM     a program number from 1 to 10: shows that program and runs it\n"
    "              at once (its countdown first); any other argument is ignored\n"
    "  --help      print this help and exit\n"
    "  --version   print the version and exit\n"
    "\n"
    "The plan is kept in $XDG_CONFIG_HOME/veltrane/VRN20.VRN (by default\n"
    "~/.config/veltrane/VRN20.VRN). Only one Veltrane runs per user at a time.\n"
    "See veltrane(1) for the files and the environment.\n";

}  // namespace

std::optional<std::string> InfoRequestAnswer(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    // The whole argument must match, at any position: "5 --help" yields the help text, while
    // "--help=x" is passed over.
    if (arg == "--help") return std::string(kUsage);
    if (arg == "--version") return std::string("veltrane " VELTRANE_VERSION "\n");
  }
  return std::nullopt;
}

int PrintInfoAnswer(const std::string& answer) {
  const bool written = std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size();
  // Buffered output can still fail after fwrite has accepted it, so the flush counts too; a short
  // write gives 1 without flushing.
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace veltrane
