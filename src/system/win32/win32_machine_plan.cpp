/*
 * Finds the machine-wide plan's folder and opens a plan there only if nobody but the
 * administration could have changed it. OpenWin32MachinePlan opens the file first, then checks the
 * owner and access list of the file and of its folder through open handles. Both checks end in
 * MachinePlanPermissionRefusal, which works on a bare security descriptor and so needs no file. An
 * empty reason means accepted; any other text is passed on to the caller.
 */
#include "system/win32/win32_machine_plan.h"

#include <memory>

#include "system/win32/wide_path.h"
#include "system/win32/windows_api.h"

// These headers build on the types of windows.h.
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

namespace veltrane {
namespace {

constexpr const char* kProgramFolder = "Veltrane\\";
// FOLDERID_ProgramData, spelled here for the reason given for the roaming folder's.
constexpr KNOWNFOLDERID kProgramData = {
    0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}};
constexpr const wchar_t* kTrustedInstaller =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
// Anything that changes what the file says, or who may change it.
constexpr ACCESS_MASK kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                     FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER |
                                     GENERIC_WRITE | GENERIC_ALL;

class PlanFile final : public ExclusiveFile {
 public:
  explicit PlanFile(HANDLE handle) : handle_(handle) {}
  ~PlanFile() override { ::CloseHandle(handle_); }
  std::size_t ReadFile(std::uint8_t* buffer, std::size_t count) override {
    std::size_t done = 0;
    // One call may deliver less than asked, so reading goes on until count is reached. The end of
    // the file and a failed read both stop the loop, and the caller sees just a short count.
    while (done < count) {
      DWORD read = 0;
      if (!::ReadFile(handle_, buffer + done, static_cast<DWORD>(count - done), &read, nullptr) ||
          read == 0)
        break;
      done += read;
    }
    return done;
  }
  // Never written: the plan is the administrators'.
  std::size_t WriteFile(const std::uint8_t*, std::size_t) override { return 0; }
  bool FlushFileBuffers() override { return false; }

 private:
  HANDLE handle_;
};

bool IsAdministration(PSID sid) {
  if (sid == nullptr || !::IsValidSid(sid)) return false;
  if (::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
      ::IsWellKnownSid(sid, WinLocalSystemSid))
    return true;
  // TrustedInstaller is a service account without a well-known SID type to test for, so its SID is
  // compared as text. The string is allocated by Windows and freed with LocalFree.
  LPWSTR text = nullptr;
  if (!::ConvertSidToStringSidW(sid, &text)) return false;
  const bool installer = std::wstring(text) == kTrustedInstaller;
  ::LocalFree(text);
  return installer;
}

// "" when only the administration could change the object behind handle; else why not.
std::string WhoElseCanWrite(HANDLE handle, const std::string& what) {
  // The handle must have been opened with READ_CONTROL, or the owner and access list cannot be
  // read. Unreadable permissions count as a refusal.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return what + "'s permissions cannot be read";
  std::string why = MachinePlanPermissionRefusal(descriptor, what);
  ::LocalFree(descriptor);
  return why;
}

}  // namespace

std::string MachinePlanPermissionRefusal(void* securityDescriptor, const std::string& what) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  if (!::GetSecurityDescriptorOwner(securityDescriptor, &owner, &defaulted) ||
      !::GetSecurityDescriptorDacl(securityDescriptor, &present, &dacl, &defaulted))
    return what + "'s permissions cannot be read";
  // The owner may always rewrite the access list.
  if (!IsAdministration(owner)) return what + " does not belong to the administrators";
  // A missing or null access list grants everyone full access. One that is present but has no
  // entries grants nobody anything, so it passes the loop below and is accepted.
  if (!present || dacl == nullptr) return what + " can be written by every user";
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    if (!::GetAce(dacl, i, reinterpret_cast<LPVOID*>(&header))) continue;
    // Inherit-only entries apply to what is made inside, not to this object.
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    // Entries that deny access only take rights away, so they cannot make the object writable for
    // anyone.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
    // A single write bit is enough: Users with FILE_GENERIC_READ pass, Users with FILE_APPEND_DATA
    // as well are refused. On a folder the same bits mean adding files and subfolders.
    if ((ace->Mask & kWriteRights) != 0 && !IsAdministration(&ace->SidStart))
      return what + " can be written by users other than the administrators";
  }
  return std::string();
}

std::vector<std::string> Win32MachinePlanDirectories() {
  PWSTR found = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(kProgramData, 0, nullptr, &found);
  std::string directory;
  if (SUCCEEDED(result) && found != nullptr) directory = Utf8Path(found);
  ::CoTaskMemFree(found);
  // An empty list tells the caller that there is no place to look for a machine plan.
  if (directory.empty()) return {};
  if (directory.back() != '\\') directory += '\\';
  return {directory + kProgramFolder};
}

TrustedFileResult OpenWin32MachinePlan(const std::string& path) {
  const std::wstring widePath = WidePath(path);
  // Text that is not UTF-8 converts to "", which is reported as a missing file.
  if (widePath.empty()) return {nullptr, kERROR_FILE_NOT_FOUND, {}};
  // Sharing only reads keeps the file from being opened for writing while it is checked and read;
  // an open writer makes this call fail instead.
  const HANDLE handle =
      ::CreateFileW(widePath.c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // Only a missing file or folder counts as no plan. Other errors, a sharing violation among
    // them, become a refusal with a reason, so an existing plan is not silently passed over.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      return {nullptr, kERROR_FILE_NOT_FOUND, {}};
    return {nullptr, kERROR_ACCESS_DENIED, "The machine plan " + path + " cannot be read"};
  }
  // From here the handle belongs to file, so each refusal below closes it on return.
  auto file = std::make_unique<PlanFile>(handle);
  if (std::string why = WhoElseCanWrite(handle, "The machine plan " + path); !why.empty())
    return {nullptr, kERROR_ACCESS_DENIED, why};
  const std::string folder = path.substr(0, path.find_last_of('\\'));
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder. READ_CONTROL suffices, as
  // only its permissions are read, and the wide sharing avoids disturbing other users of the
  // folder.
  const HANDLE folderHandle =
      ::CreateFileW(WidePath(folder).c_str(), READ_CONTROL,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folderHandle == INVALID_HANDLE_VALUE)
    return {nullptr, kERROR_ACCESS_DENIED,
            "The machine plan's folder " + folder + " cannot be read"};
  std::string why = WhoElseCanWrite(folderHandle, "The machine plan's folder " + folder);
  ::CloseHandle(folderHandle);
  if (!why.empty()) return {nullptr, kERROR_ACCESS_DENIED, why};
  return {std::move(file), kERROR_SUCCESS, std::string()};
}

}  // namespace veltrane
