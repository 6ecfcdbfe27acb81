/*
 * Checks TAlarm's password scrambling as a pure byte transform: each test passes a key and a text
 * to the static scramble or unscramble call and compares whole strings, with no store object or
 * file involved. Texts and keys are built from numeric codes, so zero bytes and codes above 127
 * take part too.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "store/alarm.h"

namespace veltrane {
namespace {

std::string Text(std::initializer_list<int> codes) {
  std::string text;
  for (const int code : codes) text += static_cast<char>(code);
  return text;
}

// Keys of the lengths that matter: empty (default key), one, the default's 13, the limit of
// 36, and past it.
std::string KeyOfLength(std::size_t length) {
  std::string key;
  // Codes run from 33 to 254, so no key holds a zero byte; index 21 gives 231 % 222 = 9, hence 42.
  for (std::size_t i = 0; i < length; ++i) key += static_cast<char>(0x21 + (i * 11) % 0xDE);
  return key;
}

TEST(PasswordScrambler, RoundTripsEveryByteValueWithEveryKeyLength) {
  for (const std::size_t keyLength : {0u, 1u, 13u, 36u, 40u}) {
    const std::string key = KeyOfLength(keyLength);
    // Windows are 36 wide because a longer text would come back cut; the last one holds only 252
    // to 255.
    for (int start = 0; start < 256; start += 36) {
      std::string text;
      for (int code = start; code < start + 36 && code < 256; ++code)
        text += static_cast<char>(code);
      EXPECT_EQ(TAlarm::UnscramblePassword(key, TAlarm::ScramblePassword(key, text)), text)
          << "key length " << keyLength << ", from " << start;
      // The reverse order must also restore the text, so neither direction may merge two byte
      // values.
      EXPECT_EQ(TAlarm::ScramblePassword(key, TAlarm::UnscramblePassword(key, text)), text)
          << "key length " << keyLength << ", from " << start;
    }
  }
}

TEST(PasswordScrambler, ShiftsByTheKeysAverageLessFiveAndOneMoreOnOddPositions) {
  // "AAAAA": average 65, so S = 60.
  EXPECT_EQ(TAlarm::ScramblePassword("AAAAA", "ab"), Text({97 + 61, 98 + 60}));
  // Codes 3 and 7 average 5: S = 0, odd positions move by one, even ones stay.
  EXPECT_EQ(TAlarm::ScramblePassword(Text({3, 7}), Text({0, 0, 255, 255})), Text({1, 0, 0, 255}));
  // 0xFF averages 255: S = 250, and the sum wraps within the byte.
  EXPECT_EQ(TAlarm::ScramblePassword(Text({255}), Text({16, 16})), Text({11, 10}));
  EXPECT_EQ(TAlarm::UnscramblePassword(Text({255}), Text({11, 10})), Text({16, 16}));
}

TEST(PasswordScrambler, EmptyKeyStandsForTheDefaultKey) {
  const std::string text = "secret password";
  EXPECT_EQ(TAlarm::ScramblePassword("", text),
            TAlarm::ScramblePassword(VELTRANE_DEFAULT_SCRAMBLE_KEY, text));
  EXPECT_EQ(TAlarm::UnscramblePassword("", text),
            TAlarm::UnscramblePassword(VELTRANE_DEFAULT_SCRAMBLE_KEY, text));
}

TEST(PasswordScrambler, OnlyTheFirst36CharactersCount) {
  const std::string text40(40, 'p');
  const std::string scrambled = TAlarm::ScramblePassword("user", text40);
  EXPECT_EQ(scrambled, TAlarm::ScramblePassword("user", text40.substr(0, 36)));
  // The comparison above would also hold for a shorter cut; the size pins it at 36.
  EXPECT_EQ(scrambled.size(), 36u);

  const std::string key36 = KeyOfLength(36);
  // The four extra codes would lift the average from 133 to 145 if they counted.
  EXPECT_EQ(TAlarm::ScramblePassword(key36 + Text({255, 255, 255, 255}), "abc"),
            TAlarm::ScramblePassword(key36, "abc"));
}

TEST(PasswordScrambler, KeysWithTheSameAverageAreEquivalent) {
  // Both "abc" and "bbb" average 98, so S = 93 whatever the order.
  EXPECT_EQ(TAlarm::ScramblePassword("abc", "text"), TAlarm::ScramblePassword("cab", "text"));
  EXPECT_EQ(TAlarm::ScramblePassword("abc", "text"), TAlarm::ScramblePassword("bbb", "text"));
  EXPECT_EQ(TAlarm::ScramblePassword("anything", ""), "");
}

}  // namespace
}  // namespace veltrane
