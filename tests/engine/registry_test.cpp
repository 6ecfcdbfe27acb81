/*
 * Holds Registry to its behaviour through the fake's recorded calls and stored values: one open
 * key at a time, text written with a single ending zero, and failed reads and writes raised as
 * RegistryError with a German text that names the value. Opening a missing key answers false
 * instead of raising. Reads and writes go to the key that the last successful OpenKey left open.
 */
#include "system/registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/fake_system.h"

namespace veltrane::testing {
namespace {

const std::string kKey = "Software\\Veltrane\\Test";

class RegistryTest : public ::testing::Test {
 protected:
  RegistryTest() { fake.registry[kKey]; }

  FakeSystem fake;
};

TEST_F(RegistryTest, OpensExistingKeysWithFullAccessAndNeverCreates) {
  Registry registry(fake);
  EXPECT_FALSE(registry.OpenKey("Software\\Missing"));
  EXPECT_EQ(fake.registry.count("Software\\Missing"), 0u);
  EXPECT_TRUE(registry.OpenKey(kKey));
  // One call for each attempt, in this order: a missing key is not tried again with fewer rights.
  EXPECT_EQ(fake.callsStartingWith("RegOpenKeyExA"),
            (std::vector<std::string>{"RegOpenKeyExA(Software\\Missing,0xF003F)",
                                      "RegOpenKeyExA(" + kKey + ",0xF003F)"}));
}

TEST_F(RegistryTest, ClosesItsKeyOnceWhenClosedAndWhenDestroyed) {
  {
    Registry registry(fake);
    ASSERT_TRUE(registry.OpenKey(kKey));
    registry.CloseKey();
    registry.CloseKey();
    // Left open for the destructor. The first CloseKey and the destructor make the two calls
    // counted below; the repeated CloseKey adds none.
    ASSERT_TRUE(registry.OpenKey(kKey));
  }
  EXPECT_EQ(fake.callsStartingWith("RegCloseKey").size(), 2u);
}

TEST_F(RegistryTest, WritesTextWithOneZeroByteAsRegSz) {
  Registry registry(fake);
  ASSERT_TRUE(registry.OpenKey(kKey));
  registry.WriteString("Name", "ab c");
  registry.WriteString("Empty", "");
  const auto& values = fake.registry[kKey];
  EXPECT_EQ(values.at("name").type, kREG_SZ);
  // Four characters and one zero make five bytes; the empty text is still one byte long, the zero
  // itself.
  EXPECT_EQ(values.at("name").data, (std::vector<std::uint8_t>{'a', 'b', ' ', 'c', 0}));
  EXPECT_EQ(values.at("empty").data, (std::vector<std::uint8_t>{0}));
}

TEST_F(RegistryTest, ValueExistsFollowsTheRegistryWithoutRegardToCase) {
  fake.setRegText(kKey, "DefaultUserName", "guest");
  Registry registry(fake);
  // Without an open key the answer is false, while WriteString raises in the same state.
  EXPECT_FALSE(registry.ValueExists("DefaultUserName")) << "no key open yet";
  ASSERT_TRUE(registry.OpenKey(kKey));
  EXPECT_TRUE(registry.ValueExists("DefaultUsername"));
  EXPECT_FALSE(registry.ValueExists("DefaultPassword"));
}

struct ReadCase {
  const char* name;
  std::uint32_t type;
  std::vector<std::uint8_t> data;
  std::optional<std::string> text;  // none: the read raises this error text instead
  std::string error;
};

// Reading stops at the first zero, so a, b, 0, c, 0 gives "ab", or at the end of the data when
// there is none. %x% comes back unexpanded, and no data at all is an empty text, not an error.
const ReadCase kReadCases[] = {
    {"TextUpToFirstZero", kREG_SZ, {'a', 'b', 0, 'c', 0}, "ab", ""},
    {"TextWithoutZero", kREG_SZ, {'a', 'b'}, "ab", ""},
    {"ExpandableText", kREG_EXPAND_SZ, {'%', 'x', '%', 0}, "%x%", ""},
    {"EmptyData", kREG_SZ, {}, "", ""},
    {"NumberIsNotText", kREG_DWORD, {1, 0, 0, 0}, std::nullopt, "Ungültiger Datentyp für 'Value'"},
};

// A failing case prints its name, not its bytes.
void PrintTo(const ReadCase& c, std::ostream* out) {
  *out << c.name;
}

class RegistryRead : public RegistryTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(RegistryRead, ReadsTextOrRaisesTheTypeError) {
  const ReadCase& c = GetParam();
  // Stored directly, so that a case can choose its type and bytes freely. The name is in lower
  // case here, yet the error text must carry the caller's spelling, 'Value'.
  fake.registry[kKey]["value"] = FakeSystem::RegValue{c.type, c.data};
  Registry registry(fake);
  ASSERT_TRUE(registry.OpenKey(kKey));
  if (c.text) {
    EXPECT_EQ(registry.ReadString("Value"), *c.text);
  } else {
    try {
      registry.ReadString("Value");
      // FAIL returns from the test and raises no RegistryError, so the handler below cannot take
      // it for the expected error.
      FAIL() << "no error raised";
    } catch (const RegistryError& error) {
      EXPECT_STREQ(error.what(), c.error.c_str());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RegistryRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs action and returns the text of the RegistryError it raises ("" when none).
template <typename Action>
std::string ErrorText(Action action) {
  try {
    action();
  } catch (const RegistryError& error) {
    return error.what();
  }
  return "";
}

TEST_F(RegistryTest, FailuresRaiseErrorsNamingTheValue) {
  fake.setRegText(kKey, "DefaultPassword", "old");
  fake.fail("RegQueryValueExA(DefaultPassword,data)");
  fake.fail("RegSetValueExA(DefaultUserName)");
  Registry registry(fake);

  EXPECT_EQ(ErrorText([&] { registry.WriteString("VRN", "line"); }),
            "Fehler beim Setzen der Daten für 'VRN'")
      << "no key open";
  // With no key open the write is refused before the system is asked.
  EXPECT_TRUE(fake.callsStartingWith("RegSetValueExA").empty());

  ASSERT_TRUE(registry.OpenKey(kKey));
  EXPECT_EQ(ErrorText([&] { registry.ReadString("DefaultPassword"); }),
            "Fehler beim Holen der Daten für 'DefaultPassword'");
  EXPECT_EQ(ErrorText([&] { registry.ReadString("Missing"); }),
            "Fehler beim Holen der Daten für 'Missing'");
  EXPECT_EQ(ErrorText([&] { registry.WriteString("DefaultUserName", "guest"); }),
            "Fehler beim Setzen der Daten für 'DefaultUserName'");
  EXPECT_EQ(fake.regText(kKey, "DefaultUserName"), "");
}

TEST_F(RegistryTest, AFailedOpenKeepsTheKeyOpenBefore) {
  Registry registry(fake);
  ASSERT_TRUE(registry.OpenKey(kKey));
  EXPECT_FALSE(registry.OpenKey("Software\\Missing"));
  // Works only because the failed OpenKey left the earlier key in place; with no key open this
  // would raise.
  registry.WriteString("Kept", "yes");
  EXPECT_EQ(fake.regText(kKey, "Kept"), "yes");
}

}  // namespace
}  // namespace veltrane::testing
