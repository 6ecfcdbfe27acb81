#pragma once

#include <cstdint>
#include <string>

namespace veltrane {

// The counterpart of a Windows thread's last error: a call of the Linux system layer that
// fails leaves its code here with the words that explain it, for GetLastError and
// FormatMessageA. Each thread has its own, as on Windows.
void SetLastSystemError(std::uint32_t code, std::string text);
std::uint32_t LastSystemError();
// The words for code while it is the last error; "" for any other.
std::string LastSystemErrorText(std::uint32_t code);

}  // namespace veltrane
