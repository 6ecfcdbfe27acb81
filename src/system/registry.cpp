/*
 * Reads, writes and deletes values of one open registry key, turning failures of these into
 * exceptions that name the value. OpenKey has to succeed first: with no key open, ValueExists
 * answers false and the read, write and delete methods throw. The key stays open until CloseKey, a
 * later successful OpenKey or the destructor releases it, so the System must outlive this object.
 */
#include "system/registry.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace veltrane {
namespace {

RegistryError WriteError(const std::string& name) {
  return RegistryError("Fehler beim Setzen der Daten für '" + name + "'");
}

RegistryError ReadError(const std::string& name) {
  return RegistryError("Fehler beim Holen der Daten für '" + name + "'");
}

RegistryError DeleteError(const std::string& name) {
  return RegistryError("Fehler beim Löschen des Wertes '" + name + "'");
}

RegistryError TypeError(const std::string& name) {
  return RegistryError("Ungültiger Datentyp für '" + name + "'");
}

}  // namespace

Registry::Registry(System& system, RegKey root) : system_(system), root_(root) {}

Registry::~Registry() {
  CloseKey();
}

bool Registry::OpenKey(const std::string& subKey) {
  RegKey opened = 0;
  if (system_.RegOpenKeyExA(root_, subKey, 0, kKEY_ALL_ACCESS, opened) != kERROR_SUCCESS)
    return false;
  // Closing only after the new key is open keeps the old one usable when the open fails.
  CloseKey();
  key_ = opened;
  open_ = true;
  return true;
}

void Registry::CloseKey() {
  if (!open_) return;
  system_.RegCloseKey(key_);
  key_ = 0;
  open_ = false;
}

bool Registry::ValueExists(const std::string& name) {
  if (!open_) return false;
  std::uint32_t type = 0;
  return system_.RegQueryValueExA(key_, name, &type, nullptr) == kERROR_SUCCESS;
}

std::string Registry::ReadString(const std::string& name) {
  if (!open_) throw ReadError(name);
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  if (system_.RegQueryValueExA(key_, name, &type, &data) != kERROR_SUCCESS) throw ReadError(name);
  // REG_EXPAND_SZ text comes back as stored, its %NAME% parts not expanded.
  if (type != kREG_SZ && type != kREG_EXPAND_SZ) throw TypeError(name);
  // Bytes 'a', 'b', 0, 'c' give "ab"; without a zero byte all the data is taken.
  const auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
  return std::string(data.begin(), end);
}

void Registry::WriteString(const std::string& name, const std::string& value) {
  if (!open_) throw WriteError(name);
  std::vector<std::uint8_t> data(value.begin(), value.end());
  // The terminator is stored too: "ab" becomes three bytes, an empty text one.
  data.push_back(0);
  if (system_.RegSetValueExA(key_, name, kREG_SZ, data) != kERROR_SUCCESS) throw WriteError(name);
}

void Registry::DeleteValue(const std::string& name) {
  if (!open_) throw DeleteError(name);
  const long result = system_.RegDeleteValueA(key_, name);
  if (result != kERROR_SUCCESS && result != kERROR_FILE_NOT_FOUND) throw DeleteError(name);
}

}  // namespace veltrane
