#pragma once

#include <stdexcept>
#include <string>

#include "system/system.h"

namespace veltrane {

// A failed read or write of a registry value; the text names the value.
class RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One registry key at a time under a root, reached only through System. Keys are opened for
// full access and never created.
class Registry {
 public:
  explicit Registry(System& system, RegKey root = kHKEY_LOCAL_MACHINE);
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Opens an existing key in place of the current one; false leaves the current key as it was.
  bool OpenKey(const std::string& subKey);
  // Closes the current key, if any.
  void CloseKey();
  // Whether the current key holds a value of that name.
  bool ValueExists(const std::string& name);
  // A text value up to its first zero byte; throws RegistryError when unreadable or not text.
  std::string ReadString(const std::string& name);
  // Stores text as REG_SZ; throws RegistryError when the write fails or no key is open.
  void WriteString(const std::string& name, const std::string& value);
  // Removes a value; one that is not there counts as removed. Throws RegistryError otherwise.
  void DeleteValue(const std::string& name);

 private:
  System& system_;
  RegKey root_;
  RegKey key_ = 0;
  bool open_ = false;
};

}  // namespace veltrane
