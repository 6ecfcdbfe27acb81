/*
 * Wraps another System and passes each call on to it, returning what it gives back. The calls for
 * the version, the machine plan, privileges, the exit request and registry keys and values also
 * leave a line in the stream, apart from closing a key; the others go through without one. A line
 * that carries an answer is written after the inner call, while those of the exit request go out
 * before it.
 */
#pragma once

// A real system with every call and its answer written to a stream, one line each, so that a
// test in another process can hold the calls against what it expects.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "system/system.h"

namespace veltrane::testing {

class TracingSystem : public System {
 public:
  // Neither the system nor the stream is owned: both have to outlive this object, and the stream
  // is not closed here.
  TracingSystem(System& inner, std::FILE* out) : inner_(inner), out_(out) {}

  bool GetVersionExA(OsVersionInfo& info) override {
    const bool done = inner_.GetVersionExA(info);
    // Written after the call, which fills info in. A bool prints as 1 or 0, so a success on
    // platform 2, version 5.1, ends in "-> 1 platform 2 version 5.1".
    Trace("GetVersionExA(%u) -> %d platform %u version %u.%u", info.dwOSVersionInfoSize, done,
          info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
    return done;
  }
  std::string GetModuleFileNameA() override { return inner_.GetModuleFileNameA(); }
  std::string_view PathDelimiters() const override { return inner_.PathDelimiters(); }
  FileOpenResult CreateFileA(const std::string& path, FileAccess access,
                             FileCreation creation) override {
    return inner_.CreateFileA(path, access, creation);
  }
  std::string SettingsDirectory() override { return inner_.SettingsDirectory(); }
  std::string SettingsPlaceRefusal(const std::string& directory,
                                   const std::string& fileName) override {
    return inner_.SettingsPlaceRefusal(directory, fileName);
  }
  std::vector<std::string> MachinePlanDirectories() override {
    return inner_.MachinePlanDirectories();
  }
  TrustedFileResult OpenMachinePlan(const std::string& path) override {
    TrustedFileResult opened = inner_.OpenMachinePlan(path);
    // An empty refusal leaves a blank at the end of the line, which a test comparing whole lines
    // has to expect.
    Trace("OpenMachinePlan(%s) -> %ld %s", path.c_str(), opened.error, opened.refusal.c_str());
    return opened;
  }
  std::string GetShortPathNameA(const std::string& path) override {
    return inner_.GetShortPathNameA(path);
  }
  bool DeleteFileA(const std::string& path) override { return inner_.DeleteFileA(path); }
  bool CreateDirectoryA(const std::string& path) override { return inner_.CreateDirectoryA(path); }
  bool RemoveDirectoryA(const std::string& path) override { return inner_.RemoveDirectoryA(path); }
  bool ReplaceFileA(const std::string& target, const std::string& replacement,
                    std::unique_ptr<ExclusiveFile> heldTarget) override {
    return inner_.ReplaceFileA(target, replacement, std::move(heldTarget));
  }
  bool FindWindowA(const std::string& className, const std::string& windowName) override {
    return inner_.FindWindowA(className, windowName);
  }
  InstanceMarkerResult TakeInstanceMarker(const std::string& className,
                                          const std::string& windowName) override {
    return inner_.TakeInstanceMarker(className, windowName);
  }
  std::uint32_t GetTickCount() override { return inner_.GetTickCount(); }
  SystemTime GetLocalTime() override { return inner_.GetLocalTime(); }
  std::string FormatLongTime(const SystemTime& t) override { return inner_.FormatLongTime(t); }
  Handle GetCurrentProcess() override { return inner_.GetCurrentProcess(); }
  bool OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle& token) override {
    const bool done = inner_.OpenProcessToken(process, desiredAccess, token);
    // The access is printed in hex, 40 as 0x28, and neither handle appears in the line.
    Trace("OpenProcessToken(0x%X) -> %d", desiredAccess, done);
    return done;
  }
  bool LookupPrivilegeValueA(const char* systemName, const std::string& name, Luid& luid) override {
    const bool done = inner_.LookupPrivilegeValueA(systemName, name, luid);
    Trace("LookupPrivilegeValueA(%s) -> %d", name.c_str(), done);
    return done;
  }
  bool AdjustTokenPrivileges(Handle token, bool disableAllPrivileges,
                             const TokenPrivileges& newState, std::uint32_t bufferLength,
                             std::uint32_t* returnLength) override {
    const bool done = inner_.AdjustTokenPrivileges(token, disableAllPrivileges, newState,
                                                   bufferLength, returnLength);
    // In the Windows API a true answer can still mean that a privilege was not set, which only
    // GetLastError tells; that call leaves no line here.
    Trace("AdjustTokenPrivileges(%u, 0x%X) -> %d", newState.PrivilegeCount, newState.Attributes,
          done);
    return done;
  }
  bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reserved) override {
    // Written first, so the line is already out if the inner call does not return. It therefore
    // shows the request and no answer.
    Trace("ExitWindowsEx(%u, %u)", flags, reserved);
    return inner_.ExitWindowsEx(flags, reserved);
  }
  bool GetExitRequestResult() override {
    Trace("%s", "GetExitRequestResult()");
    return inner_.GetExitRequestResult();
  }
  std::uint32_t GetLastError() override { return inner_.GetLastError(); }
  std::string FormatMessageA(std::uint32_t code) override { return inner_.FormatMessageA(code); }
  // Registry calls answer with a status, so "-> 0" means success here but failure for the calls
  // that return a bool. The root is not printed: the same subkey under two roots gives the same
  // line.
  long RegOpenKeyExA(RegKey root, const std::string& subKey, std::uint32_t options,
                     std::uint32_t samDesired, RegKey& result) override {
    const long status = inner_.RegOpenKeyExA(root, subKey, options, samDesired, result);
    Trace("RegOpenKeyExA(%s) -> %ld", subKey.c_str(), status);
    return status;
  }
  // The pointers type and data are handed on without being read here, and what they receive is not
  // in the line.
  long RegQueryValueExA(RegKey key, const std::string& valueName, std::uint32_t* type,
                        std::vector<std::uint8_t>* data) override {
    const long status = inner_.RegQueryValueExA(key, valueName, type, data);
    Trace("RegQueryValueExA(%s) -> %ld", valueName.c_str(), status);
    return status;
  }
  long RegSetValueExA(RegKey key, const std::string& valueName, std::uint32_t type,
                      const std::vector<std::uint8_t>& data) override {
    const long status = inner_.RegSetValueExA(key, valueName, type, data);
    Trace("RegSetValueExA(%s) -> %ld", valueName.c_str(), status);
    return status;
  }
  long RegDeleteValueA(RegKey key, const std::string& valueName) override {
    const long status = inner_.RegDeleteValueA(key, valueName);
    Trace("RegDeleteValueA(%s) -> %ld", valueName.c_str(), status);
    return status;
  }
  long RegCloseKey(RegKey key) override { return inner_.RegCloseKey(key); }

 private:
  // The arguments are not checked against a format passed in as a pointer, so each caller has to
  // match them: a std::string needs c_str(), a long %ld. Formats carry no line end, since it is
  // added here.
  template <typename... Args>
  void Trace(const char* format, Args... args) {
    std::fprintf(out_, format, args...);
    std::fputc('\n', out_);
    // Without the flush a line could sit in the buffer, unseen by a reader in another process, and
    // be lost if this one ended abruptly.
    std::fflush(out_);
  }

  System& inner_;
  std::FILE* out_;
};

}  // namespace veltrane::testing
