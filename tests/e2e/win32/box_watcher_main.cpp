// Answers the message boxes of a program, as a user who reads each and clicks OK: every dialog
// box with the given caption that appears within SECONDS has its text printed on a line of its
// own ("box: TEXT") and is closed with OK. Ends once a box was answered and QUIET_SECONDS pass
// without another, or when SECONDS are up. Status 0 when at least one box was answered.
// With "look" it stands for a user who is not there: it prints the first box it sees and
// ends, leaving the box open.
//   box_watcher.exe CAPTION SECONDS QUIET_SECONDS [look]

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The static text of a message box has this control id on every Windows.
constexpr int kMessageTextId = 0xFFFF;

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string converted(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, converted.data(), size, nullptr, nullptr);
  converted.resize(converted.size() - 1);
  return converted;
}

}  // namespace

int main(int argc, char** argv) {
  const bool lookOnly = argc == 5 && std::string(argv[4]) == "look";
  if (argc != 4 && !lookOnly) {
    std::fprintf(stderr, "usage: box_watcher.exe CAPTION SECONDS QUIET_SECONDS [look]\n");
    return 2;
  }
  const DWORD limit = static_cast<DWORD>(std::atoi(argv[2])) * 1000;
  const DWORD quiet = static_cast<DWORD>(std::atoi(argv[3])) * 1000;
  const DWORD started = GetTickCount();
  DWORD lastAnswer = 0;
  int answered = 0;
  while (GetTickCount() - started < limit) {
    if (answered > 0 && GetTickCount() - lastAnswer > quiet) break;
    if (const HWND box = FindWindowA("#32770", argv[1])) {
      wchar_t text[4096] = {};
      GetDlgItemTextW(box, kMessageTextId, text, 4096);
      std::printf("box: %s\n", Utf8(text).c_str());
      std::fflush(stdout);
      if (lookOnly) return 0;
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      // The same box is not counted twice while it closes.
      for (int turn = 0; turn < 250 && IsWindow(box); ++turn) Sleep(20);
      ++answered;
      lastAnswer = GetTickCount();
    }
    Sleep(20);
  }
  std::printf("boxes answered: %d\n", answered);
  return answered > 0 ? 0 : 1;
}
