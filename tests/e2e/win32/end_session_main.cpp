// Ends the Windows session for one program, as Windows does at a log-off: every top-level
// window of each process with the given executable name is asked WM_QUERYENDSESSION, and
// when all agree each gets WM_ENDSESSION. Prints the answers; status 0 when all agreed.
//   end_session.exe NAME.EXE

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::vector<DWORD> ProcessesNamed(const char* name) {
  std::vector<DWORD> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (_stricmp(entry.szExeFile, name) == 0) found.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return found;
}

struct Search {
  std::vector<DWORD> processes;
  std::vector<HWND> windows;
};

BOOL CALLBACK Collect(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  for (DWORD wanted : search->processes) {
    if (wanted == process) search->windows.push_back(window);
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: end_session NAME.EXE\n");
    return 2;
  }
  Search search;
  search.processes = ProcessesNamed(argv[1]);
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
  if (search.windows.empty()) {
    std::fprintf(stderr, "end_session: no window of %s\n", argv[1]);
    return 2;
  }
  bool agreed = true;
  for (HWND window : search.windows) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                             10000, &answer))
      answer = 0;
    char className[64] = {};
    GetClassNameA(window, className, sizeof(className));
    std::printf("WM_QUERYENDSESSION %s -> %d\n", className, static_cast<int>(answer));
    agreed = agreed && answer != 0;
  }
  for (HWND window : search.windows) {
    SendMessageTimeoutA(window, WM_ENDSESSION, agreed ? TRUE : FALSE, ENDSESSION_LOGOFF,
                        SMTO_ABORTIFHUNG, 10000, nullptr);
  }
  return agreed ? 0 : 1;
}
