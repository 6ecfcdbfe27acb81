/*
 * Checks the program store in memory, without loading or saving a settings file: programs are put,
 * read back and selected by number, and compared as raw bytes. A recognisable pattern record
 * stands in for real programs, so a byte that is lost, shifted or written to a neighbour shows.
 * The fixture builds its store on a fake system, whose platform answers and call log serve the
 * last test.
 */
#include "store/alarm.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "support/fake_system.h"

namespace veltrane {
namespace {

using testing::FakeSystem;

// Raw bytes are compared so that leftovers behind a counted string's length count too; the copy
// needs the record to be exactly kShutdownProgramSize bytes.
std::array<std::uint8_t, kShutdownProgramSize> Bytes(const ShutdownProgram& program) {
  std::array<std::uint8_t, kShutdownProgramSize> bytes{};
  std::memcpy(bytes.data(), &program, bytes.size());
  return bytes;
}

// Every byte set, the counted strings short so that their tails carry leftovers, and two
// action flags at once.
ShutdownProgram PatternProgram(std::uint8_t seed) {
  std::array<std::uint8_t, kShutdownProgramSize> bytes{};
  // The cast wraps at 256: with seed 200, byte 0 is 201 and byte 19 is 258 - 256 = 2.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(seed + i * 3 + 1);
  ShutdownProgram program;
  std::memcpy(&program, bytes.data(), bytes.size());
  program.UserName.Length = 3;
  program.Password.Length = 0;
  program.PowerOff = 1;
  program.Reboot = 1;
  return program;
}

class AlarmTest : public ::testing::Test {
 protected:
  FakeSystem system;
  // Declared after the system because it is built from it and keeps using it.
  TAlarm alarm{system};
};

TEST_F(AlarmTest, NewStoreIsAllZero) {
  const std::array<std::uint8_t, kShutdownProgramSize> zero{};
  for (std::int32_t n = 1; n <= kProgramCount; ++n) {
    // Starts from a filled record, so a GetProgram that wrote nothing or only part of it would
    // fail.
    ShutdownProgram program = PatternProgram(7);
    alarm.GetProgram(n, program);
    EXPECT_EQ(Bytes(program), zero) << "program " << n;
  }
  EXPECT_EQ(Bytes(alarm.CurrentProgram()), zero);
  EXPECT_EQ(alarm.CurrentProgramNumber(), 0);
  EXPECT_FALSE(alarm.StartMinimized());
  EXPECT_FALSE(alarm.DisableHints());
}

TEST_F(AlarmTest, PutProgramIsByteExactAndTouchesNoOtherProgram) {
  for (std::int32_t n = 1; n <= kProgramCount; ++n) {
    TAlarm store(system);
    for (std::int32_t other = 1; other <= kProgramCount; ++other)
      store.PutProgram(other, PatternProgram(static_cast<std::uint8_t>(other)));
    // Seed 200 differs from the seeds 1 to 10 already stored, so a write to the wrong place
    // changes what some number reads.
    const ShutdownProgram record = PatternProgram(200);
    store.PutProgram(n, record);

    for (std::int32_t other = 1; other <= kProgramCount; ++other) {
      ShutdownProgram read;
      store.GetProgram(other, read);
      const ShutdownProgram expected =
          other == n ? record : PatternProgram(static_cast<std::uint8_t>(other));
      EXPECT_EQ(Bytes(read), Bytes(expected)) << "put " << n << ", read " << other;
    }
    EXPECT_EQ(Bytes(store.CurrentProgram()), Bytes(ShutdownProgram{}));
  }
}

TEST_F(AlarmTest, SelectProgramTakesASnapshot) {
  const ShutdownProgram first = PatternProgram(40);
  alarm.PutProgram(4, first);
  alarm.SelectProgram(4);
  alarm.PutProgram(4, PatternProgram(90));

  // The second put changed the stored program 4, yet the selected copy must still hold the first.
  EXPECT_EQ(alarm.CurrentProgramNumber(), 4);
  EXPECT_EQ(Bytes(alarm.CurrentProgram()), Bytes(first));
}

TEST_F(AlarmTest, OptionsAreStoredAsOneAndZero) {
  alarm.SetStartMinimized(true);
  alarm.SetDisableHints(false);
  EXPECT_TRUE(alarm.StartMinimized());
  EXPECT_FALSE(alarm.DisableHints());
  const auto image = alarm.SettingsImage();
  EXPECT_EQ(image[1270], 1);
  EXPECT_EQ(image[1271], 0);
}

TEST_F(AlarmTest, IsNTPlatformAsksEveryTime) {
  struct Case {
    std::uint32_t platformId;
    bool queryFails;
    bool expected;
  };
  const Case cases[] = {{kVER_PLATFORM_WIN32_NT, false, true},
                        {1, false, false},
                        {0, false, false},
                        {3, false, false},
                        {kVER_PLATFORM_WIN32_NT, true, false}};
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.platformId = c.platformId;
    if (c.queryFails) fake.fail("GetVersionExA");
    const TAlarm store(fake);
    EXPECT_EQ(store.IsNTPlatform(), c.expected) << "platform " << c.platformId;
    EXPECT_EQ(store.IsNTPlatform(), c.expected);
    // Two queries for two calls mean the answer is not remembered; the exact list also shows that
    // building the store asks nothing.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"GetVersionExA(148)", "GetVersionExA(148)"}));
  }
}

}  // namespace
}  // namespace veltrane
