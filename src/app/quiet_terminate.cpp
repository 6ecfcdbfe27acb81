// Linked into each shipped Windows program in place of the C++ runtime's own handler of an
// uncaught exception, which names the exception's type and for that links the whole symbol
// demangler (45 KB) into the executable. The what() text still goes to standard error, for
// the programs that have one.

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler();

void __verbose_terminate_handler() {
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& error) {
      std::fputs("terminate called after an uncaught exception: ", stderr);
      std::fputs(error.what(), stderr);
      std::fputc('\n', stderr);
    } catch (...) {
      std::fputs("terminate called after an uncaught exception\n", stderr);
    }
  } else {
    std::fputs("terminate called without an active exception\n", stderr);
  }
  std::abort();
}

}  // namespace __gnu_cxx
