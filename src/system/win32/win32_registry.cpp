/*
 * Hands registry calls to the ANSI functions of Windows, with keys converted from RegKey on the
 * way in and back when opened. Statuses are returned unchanged, and the only one handled here is
 * ERROR_MORE_DATA while a value is read.
 */
#include "system/win32/win32_registry.h"

#include "system/win32/windows_api.h"

namespace veltrane {
namespace {

// The predefined root keys are sign-extended 32-bit values in a 64-bit program
// (0xFFFFFFFF80000002), while our constant holds the 32-bit one.
HKEY ToHkey(RegKey key) {
  if (key == kHKEY_LOCAL_MACHINE) return HKEY_LOCAL_MACHINE;
  return reinterpret_cast<HKEY>(key);
}

}  // namespace

long Win32Registry::RegOpenKeyExA(RegKey root, const std::string& subKey, std::uint32_t options,
                                  std::uint32_t samDesired, RegKey& result) {
  HKEY opened = nullptr;
  const LONG status = ::RegOpenKeyExA(ToHkey(root), subKey.c_str(), options, samDesired, &opened);
  // A failed open sets result to 0 instead of leaving the old key in it.
  result = status == ERROR_SUCCESS ? reinterpret_cast<RegKey>(opened) : 0;
  return status;
}

long Win32Registry::RegQueryValueExA(RegKey key, const std::string& valueName, std::uint32_t* type,
                                     std::vector<std::uint8_t>* data) {
  DWORD valueType = 0;
  DWORD size = 0;
  // Without data this asks only whether the value exists and what type it has.
  LONG status = ::RegQueryValueExA(ToHkey(key), valueName.c_str(), nullptr, &valueType, nullptr,
                                   data != nullptr ? &size : nullptr);
  // The value may grow between asking for its size and reading it: ask again until it fits.
  while (status == ERROR_SUCCESS && data != nullptr) {
    data->resize(size);
    status = ::RegQueryValueExA(ToHkey(key), valueName.c_str(), nullptr, &valueType, data->data(),
                                &size);
    if (status == ERROR_SUCCESS) {
      data->resize(size);
      break;
    }
    // If a value of 4 bytes has grown to 8, Windows sets size to 8 with this status; resetting it
    // repeats the loop with room for 8.
    if (status == ERROR_MORE_DATA) status = ERROR_SUCCESS;
  }
  if (status == ERROR_SUCCESS && type != nullptr) *type = valueType;
  return status;
}

long Win32Registry::RegSetValueExA(RegKey key, const std::string& valueName, std::uint32_t type,
                                   const std::vector<std::uint8_t>& data) {
  // The bytes go in as they are, so text has to bring its own terminating zero.
  return ::RegSetValueExA(ToHkey(key), valueName.c_str(), 0, type, data.data(),
                          static_cast<DWORD>(data.size()));
}

long Win32Registry::RegDeleteValueA(RegKey key, const std::string& valueName) {
  return ::RegDeleteValueA(ToHkey(key), valueName.c_str());
}

long Win32Registry::RegCloseKey(RegKey key) {
  return ::RegCloseKey(ToHkey(key));
}

}  // namespace veltrane
