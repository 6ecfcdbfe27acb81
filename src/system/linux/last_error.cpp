/*
 * Keeps one code and its text per thread, replaced together, so that a text is handed out only for
 * the code it was stored with.
 */
#include "system/linux/last_error.h"

#include <utility>

namespace veltrane {
namespace {

struct LastError {
  std::uint32_t code = 0;
  std::string text;
};

LastError& ThisThreads() {
  thread_local LastError last;
  return last;
}

}  // namespace

void SetLastSystemError(std::uint32_t code, std::string text) {
  ThisThreads() = {code, std::move(text)};
}

std::uint32_t LastSystemError() {
  return ThisThreads().code;
}

std::string LastSystemErrorText(std::uint32_t code) {
  const LastError& last = ThisThreads();
  // Code 0 gets no text, even if one was stored with it.
  return code == last.code && code != 0 ? last.text : std::string();
}

}  // namespace veltrane
