/*
 * Runs Registry and the system layer beneath it against the real Windows registry. The fixture
 * creates a key before each test and removes it afterwards. The tests then write, read and delete
 * through Registry over a Win32System. Stored bytes and the presence of keys are checked by direct
 * API calls, so an error shared by the writing and reading code would still show. The key must
 * exist before OpenKey, which refuses a missing one.
 */
#include "system/win32/win32_registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "system/registry.h"
#include "system/win32/win32_system.h"
#include "system/win32/windows_api.h"

namespace veltrane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A key of the test's own under HKEY_LOCAL_MACHINE, made by the test (the system layer never
// creates one) and removed with its values at the end.
class Win32RegistryTest : public ::testing::Test {
 protected:
  // The process id in the name keeps runs at the same time off each other's key.
  Win32RegistryTest()
      : subKey_("Software\\VeltraneTest\\Registry" + std::to_string(::GetCurrentProcessId())) {
    HKEY key = nullptr;
    // The call also succeeds on a key that already exists, so a leftover of the same name does not
    // fail the test here.
    EXPECT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, subKey_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
  }
  ~Win32RegistryTest() override {
    ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, subKey_.c_str());
    ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, subKey_.c_str());
  }

  // The value's type and bytes as the API itself gives them.
  bool RawValue(const std::string& name, DWORD& type, Bytes& data) const {
    DWORD size = 0;
    // Asked without a buffer, the API gives only the type and size; the second call then fills a
    // buffer of that size. A missing value ends here with false.
    if (::RegGetValueA(HKEY_LOCAL_MACHINE, subKey_.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND,
                       &type, nullptr, &size) != ERROR_SUCCESS)
      return false;
    data.resize(size);
    return ::RegGetValueA(HKEY_LOCAL_MACHINE, subKey_.c_str(), name.c_str(),
                          RRF_RT_ANY | RRF_NOEXPAND, &type, data.data(), &size) == ERROR_SUCCESS;
  }
  bool KeyExists(const std::string& path) const {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    ::RegCloseKey(key);
    return true;
  }

  const std::string subKey_;
  Win32System system;
};

TEST_F(Win32RegistryTest, TextIsWrittenAsRegSzWithItsEndingZeroAndReadBack) {
  Registry registry(system);
  ASSERT_TRUE(registry.OpenKey(subKey_));

  registry.WriteString("DefaultUserName", "alice smith");
  registry.WriteString("Empty", "");

  DWORD type = 0;
  Bytes data;
  ASSERT_TRUE(RawValue("DefaultUserName", type, data));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // The zero is appended as a char because a literal would be cut at it: 11 characters and the
  // zero make 12 bytes.
  const std::string expected = std::string("alice smith") + '\0';
  EXPECT_EQ(data, Bytes(expected.begin(), expected.end()));
  ASSERT_TRUE(RawValue("Empty", type, data));
  EXPECT_EQ(data, Bytes{0});
  EXPECT_TRUE(registry.ValueExists("defaultusername")) << "names compared without case";
  EXPECT_EQ(registry.ReadString("DefaultUserName"), "alice smith");
  EXPECT_EQ(registry.ReadString("Empty"), "");
}

TEST_F(Win32RegistryTest, LongValueIsReadWhole) {
  Registry registry(system);
  ASSERT_TRUE(registry.OpenKey(subKey_));
  // With its ending zero this takes 5001 bytes, so reading it through a single buffer of 4096
  // would cut it short.
  const std::string text(5000, 'v');
  registry.WriteString("Long", text);
  EXPECT_EQ(registry.ReadString("Long"), text);
}

TEST_F(Win32RegistryTest, ValueThatIsNoTextIsRefused) {
  const DWORD number = 7;
  HKEY key = nullptr;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey_.c_str(), 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  ::RegSetValueExA(key, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                   sizeof number);
  ::RegCloseKey(key);
  Registry registry(system);
  ASSERT_TRUE(registry.OpenKey(subKey_));

  // A number and a missing value both make ReadString throw, while ValueExists answers a missing
  // name with false.
  EXPECT_THROW(registry.ReadString("Number"), RegistryError);
  EXPECT_FALSE(registry.ValueExists("Missing"));
  EXPECT_THROW(registry.ReadString("Missing"), RegistryError);
}

TEST_F(Win32RegistryTest, DeleteRemovesAValueAndAMissingOneIsNoError) {
  Registry registry(system);
  ASSERT_TRUE(registry.OpenKey(subKey_));
  registry.WriteString("DefaultPassword", "pw");

  registry.DeleteValue("DefaultPassword");
  // Nothing is left to delete by now; an exception here would fail the test.
  registry.DeleteValue("DefaultPassword");

  DWORD type = 0;
  Bytes data;
  EXPECT_FALSE(RawValue("DefaultPassword", type, data));
}

TEST_F(Win32RegistryTest, MissingKeyIsNeverCreated) {
  const std::string missing = subKey_ + "\\Winlogon";
  RegKey key = 0;
  EXPECT_EQ(system.RegOpenKeyExA(kHKEY_LOCAL_MACHINE, missing, 0, kKEY_ALL_ACCESS, key),
            kERROR_FILE_NOT_FOUND);
  Registry registry(system);
  EXPECT_FALSE(registry.OpenKey(missing));
  // The refused open leaves no key to write to, so WriteString throws. KeyExists then shows that
  // none of the three attempts created the key.
  EXPECT_THROW(registry.WriteString("VRN", "line"), RegistryError);

  EXPECT_FALSE(KeyExists(missing));
}

}  // namespace
}  // namespace veltrane
