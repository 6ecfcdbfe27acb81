/*
 * Offers registry access in the program's own types: a key from RegOpenKeyExA serves the value
 * calls and ends with RegCloseKey. Each method returns the Windows status itself, 0 for success.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/system.h"

namespace veltrane {

// The registry, call for call; keys are only opened, never created.
class Win32Registry {
 public:
  long RegOpenKeyExA(RegKey root, const std::string& subKey, std::uint32_t options,
                     std::uint32_t samDesired, RegKey& result);
  // type and data may each be null when not wanted.
  long RegQueryValueExA(RegKey key, const std::string& valueName, std::uint32_t* type,
                        std::vector<std::uint8_t>* data);
  long RegSetValueExA(RegKey key, const std::string& valueName, std::uint32_t type,
                      const std::vector<std::uint8_t>& data);
  long RegDeleteValueA(RegKey key, const std::string& valueName);
  long RegCloseKey(RegKey key);
};

}  // namespace veltrane
