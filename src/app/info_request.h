#pragma once

#include <optional>
#include <string>
#include <vector>

namespace veltrane {

// The two questions every command answers without doing its work: "--help" and "--version".
// Asked before anything else happens (no window, no display, no settings, no instance test),
// so that a user who types them learns about the program instead of starting it.
//
// args are the arguments after the program's name. Returns the text to print on standard
// output (ending in a newline) when an argument asks one of the two questions, the first such
// argument deciding; nullopt otherwise, and every argument then keeps its usual meaning.
std::optional<std::string> InfoRequestAnswer(const std::vector<std::string>& args);

// Writes the answer to standard output. Returns the exit status: 0, or 1 when the output
// could not be written (a closed pipe, a full disk).
int PrintInfoAnswer(const std::string& answer);

}  // namespace veltrane
