/*
 * Checks how terminal input bytes are cut into PC keys, each a character and a scan code.
 * DecodeKey looks at the front of the bytes it is given and reports how many it used, so a caller
 * can drop those and decode the rest. Using no bytes means that more are needed; using some
 * without giving a key means that they were swallowed. The second argument says that no more bytes
 * will come.
 */
#include "platform/console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace zonefix::platform {
namespace {

TEST(KeyDecoderTest, SequencesGivePcKeys) {
  struct Case {
    std::string bytes;
    std::size_t consumed;
    int character;  // -1: swallowed, no key
    int scan;
  };
  // Keys without a character give 0 and a scan code. A modifier after the semicolon is dropped:
  // "ESC [1;5A" gives scan 72 just as "ESC [A" does. Where a letter follows a swallowed sequence,
  // the count stops before it, so that the letter is not lost.
  const Case cases[] = {
      {"y", 1, 'y', 0},
      {"\r", 1, 13, 28},
      {"\x7f", 1, 8, 14},
      {"\x08", 1, 8, 14},
      {"\x01", 1, 1, 0},
      {"\x1a", 1, 26, 0},
      {"\x1b[A", 3, 0, 72},
      {"\x1b[B", 3, 0, 80},
      {"\x1b[D", 3, 0, 75},
      {"\x1b[C", 3, 0, 77},
      {"\x1bOA", 3, 0, 72},
      {"\x1b[H", 3, 0, 71},
      {"\x1b[F", 3, 0, 79},
      {"\x1b[1~", 4, 0, 71},
      {"\x1b[4~", 4, 0, 79},
      {"\x1b[5~", 4, 0, 73},
      {"\x1b[6~", 4, 0, 81},
      {"\x1b[2~", 4, 0, 82},
      {"\x1b[3~", 4, 0, 83},
      {"\x1bOP", 3, 0, 59},
      {"\x1bOS", 3, 0, 62},
      {"\x1b[15~", 5, 0, 63},
      {"\x1b[17~", 5, 0, 64},
      {"\x1b[21~", 5, 0, 68},
      {"\x1b[23~", 5, 0, 133},
      {"\x1b[24~", 5, 0, 134},
      {"\x1b[[A", 4, 0, 59},
      {"\x1b[1;5A", 6, 0, 72},
      {"\x1b[3;2~", 6, 0, 83},
      // Unknown sequences are swallowed whole, and only they.
      {"\x1b[200~x", 6, -1, 0},
      {"\x1b[?1;2cy", 7, -1, 0},
      {"\x1bOx", 3, -1, 0},
      {"\x1bq", 2, -1, 0},
      {"\xc3\xa9y", 2, -1, 0},
      // Escape followed by a new sequence is Escape.
      {"\x1b\x1b[A", 1, 27, 1},
  };
  for (const Case& c : cases) {
    // With false, more bytes may still come, so these cases also show that a finished sequence is
    // decoded without waiting.
    const DecodedKey decoded = DecodeKey(c.bytes, false);
    EXPECT_EQ(decoded.consumed, c.consumed) << ::testing::PrintToString(c.bytes);
    if (c.character < 0) {
      EXPECT_FALSE(decoded.key) << ::testing::PrintToString(c.bytes);
      continue;
    }
    ASSERT_TRUE(decoded.key) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(decoded.key->character, c.character) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(decoded.key->scan, c.scan) << ::testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoderTest, UnfinishedSequencesWaitUntilNoMoreBytesCome) {
  // The last entry is the first two bytes of a three-byte UTF-8 character.
  for (const std::string bytes : {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;5", "\x1bO", "\xe2\x94"}) {
    EXPECT_EQ(DecodeKey(bytes, false).consumed, 0u) << ::testing::PrintToString(bytes);
    const DecodedKey complete = DecodeKey(bytes, true);
    // Once nothing more can come, the whole remainder is used up, so a caller cannot get stuck on
    // it. The lone ESC is the one case here that becomes a key.
    EXPECT_EQ(complete.consumed, bytes.size()) << ::testing::PrintToString(bytes);
    if (bytes == "\x1b") {
      ASSERT_TRUE(complete.key);
      EXPECT_EQ(complete.key->character, 27);
    } else {
      EXPECT_FALSE(complete.key) << ::testing::PrintToString(bytes);
    }
  }
}

}  // namespace
}  // namespace zonefix::platform
