#pragma once

// Helpers of the Windows suites: a folder of the test's own, the test's own folder, and child
// processes whose output is read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/whole_file.h"
#include "system/win32/windows_api.h"

namespace veltrane::testing {

// Whether this runs under Wine, whose ntdll tells its version.
inline bool RunningUnderWine() {
  const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The folder of the running test executable, ending in a backslash: the build's bin/, where
// VRNUtil.exe, store_probe.exe and VELTRANE.HLP lie too.
inline std::string TestBinaryDirectory() {
  char path[MAX_PATH + 1] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string text(path, length);
  return text.substr(0, text.find_last_of('\\') + 1);
}

// A fresh folder in the temp folder, ending in a backslash, removed with its files at the end.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    char base[MAX_PATH + 1] = {};
    ::GetTempPathA(MAX_PATH, base);
    for (unsigned attempt = 0;; ++attempt) {
      path_ = std::string(base) + "veltrane-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
              std::to_string(::GetTickCount()) + "-" + std::to_string(attempt) + "\\";
      if (::CreateDirectoryA(path_.c_str(), nullptr)) break;
      if (attempt > 100) throw std::runtime_error("no temporary folder");
    }
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() {
    WIN32_FIND_DATAA entry{};
    const HANDLE search = ::FindFirstFileA((path_ + "*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string file = path_ + entry.cFileName;
        ::SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(file.c_str());
      } while (::FindNextFileA(search, &entry));
      ::FindClose(search);
    }
    ::RemoveDirectoryA(path_.c_str());
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// Copies a program of the build's bin/ into folder, so that it finds its files there.
inline void CopyProgram(const std::string& name, const TemporaryFolder& folder) {
  ASSERT_TRUE(::CopyFileA((TestBinaryDirectory() + name).c_str(), (folder / name).c_str(), FALSE))
      << name;
}

// A path in quotes, for a command line. (Built by appending: GCC 12 at -O3 warns wrongly about
// "literal" + std::string.)
inline std::string Quoted(const std::string& path) {
  std::string quoted(1, '"');
  quoted += path;
  quoted += '"';
  return quoted;
}

struct ProcessResult {
  DWORD exitCode = 0;
  std::string output;  // standard output and standard error together, lines ending in "\n"
};

// Runs a command line as Windows runs one (CreateProcessA without an application name) and
// waits for its end.
inline ProcessResult RunProcess(const std::string& commandLine) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) throw std::runtime_error("CreatePipe");
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  std::string line = commandLine;
  const bool started = ::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process) != 0;
  ::CloseHandle(writeEnd);
  ProcessResult result;
  if (!started) {
    ::CloseHandle(readEnd);
    throw std::runtime_error("CreateProcessA failed for " + commandLine);
  }
  char buffer[4096];
  DWORD read = 0;
  while (::ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0)
    result.output.append(buffer, read);
  ::CloseHandle(readEnd);
  // The C runtime writes text as "\r\n": compare lines as "\n" only.
  std::erase(result.output, '\r');
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::GetExitCodeProcess(process.hProcess, &result.exitCode);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return result;
}

}  // namespace veltrane::testing
