/*
 * Checks how fixed-length binary records are turned into structs and back, along with the
 * little-endian and text helpers for such images. Each struct keeps the image it was decoded from
 * in its record member, and encoding lays the fields over that image, so bytes that belong to no
 * field survive a round trip. The tests therefore start mostly from a patterned image, set the
 * fields, encode, compare single offsets or the list of changed ones, and decode again.
 */
#include <gtest/gtest.h>

#include <string>

#include "comm/ChannelRecord.h"
#include "host/HostPaths.h"
#include "host/NodeRecord.h"
#include "state/LittleEndian.h"
#include "state/MainConfig.h"
#include "state/UserRecord.h"

namespace door {
namespace {

uint8_t byteAt(const std::string& record, std::size_t offset) {
  // The cast keeps bytes above 0x7F positive, so 0xFD compares as 253 and not as -3; at() throws
  // if the record is too short.
  return static_cast<uint8_t>(record.at(offset));
}

// A record image whose every byte differs from its neighbours, to show that encoding
// carries the bytes it does not own.
std::string patterned(std::size_t length) {
  std::string bytes(length, '\0');
  // The values run 3, 10, 17 and so on, and repeat only after 256 bytes.
  for (std::size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return bytes;
}

// The bytes that differ between two equal-length records.
std::string changedOffsets(const std::string& before, const std::string& after) {
  std::string offsets;
  // The second record must be at least as long as the first. A byte that is overwritten with the
  // value it already had is not listed, so callers need field values that differ from the pattern
  // at every offset they expect.
  for (std::size_t i = 0; i < before.size(); ++i)
    if (before[i] != after[i])
      offsets += std::to_string(i) + " ";
  return offsets;
}

TEST(RecordsLittleEndian, ReadsAndWritesAtAnyOffset) {
  std::string bytes(7, '\0');
  // -2 is 0xFFFE and is stored as FE FF at offsets 1 and 2; the 32-bit value follows directly at
  // offsets 3 to 6, with its lowest byte 78 first.
  writeInt16(bytes, 1, -2);
  writeInt32(bytes, 3, 0x12345678);
  // The explicit length is needed because the expected bytes begin with a zero, which would end a
  // plain literal at once.
  EXPECT_EQ(bytes, std::string("\x00\xFE\xFF\x78\x56\x34\x12", 7));
  EXPECT_EQ(readInt16(bytes, 1), -2);
  EXPECT_EQ(readInt32(bytes, 3), 0x12345678);
  EXPECT_EQ(readInt16(bytes, 6), 0x12); // the missing high byte reads as zero
  EXPECT_EQ(readInt32(bytes, 100), 0);

  writeInt32(bytes, 0, INT32_MIN);
  EXPECT_EQ(readInt32(bytes, 0), INT32_MIN);
  // Two bytes at offset 9 make the size 11, and the gap at offsets 7 and 8 is filled with zeros.
  writeInt16(bytes, 9, INT16_MIN); // beyond the end: extended with zeros
  EXPECT_EQ(bytes.size(), 11u);
  EXPECT_EQ(bytes[7], '\0');
  EXPECT_EQ(readInt16(bytes, 9), INT16_MIN);

  // Text is cut or padded with spaces to its field: "abcdef" becomes "abcd" in four bytes and "x"
  // becomes "x  " in three.
  writeText(bytes, 0, 4, "abcdef");
  writeText(bytes, 4, 3, "x");
  EXPECT_EQ(readText(bytes, 0, 7), "abcdx  ");
  // Offset 10 holds 0x80, the high byte of INT16_MIN. The two bytes past the end read as zeros,
  // not as the spaces that writeText pads with.
  EXPECT_EQ(readText(bytes, 10, 3), std::string("\x80\0\0", 3));
}

TEST(RecordsMainConfig, FieldsAtTheirOffsets) {
  MainConfig config;
  config.record = patterned(kMainConfigRecordLength);
  const std::string before = config.record;
  config.sysopName = "Jane Sysop";
  config.idleLimit = 0x01020304;
  config.portKind = 0x0A0B;
  config.channelCount = -3;
  // The two bytes of this value differ, as they do in portKind and idleLimit, so a swapped byte
  // order would show.
  config.multitasker = 0x0102;
  const std::string record = encodeMainConfig(config);

  ASSERT_EQ(record.size(), kMainConfigRecordLength);
  EXPECT_EQ(record.substr(40, 40), "Jane Sysop" + std::string(30, ' '));
  EXPECT_EQ(record.substr(80, 4), "\x04\x03\x02\x01");
  EXPECT_EQ(byteAt(record, 201), 0x0B); // odd offset: low byte first
  EXPECT_EQ(byteAt(record, 202), 0x0A);
  EXPECT_EQ(byteAt(record, 210), 0xFD);
  EXPECT_EQ(byteAt(record, 211), 0xFF);
  EXPECT_EQ(byteAt(record, 356), 0x02);
  EXPECT_EQ(byteAt(record, 357), 0x01);
  std::string expectedChanges;
  // Offsets 40 to 79 are the name and 80 to 83 the idle limit. All 40 name bytes change, since the
  // padding overwrites the pattern too.
  for (int i = 40; i < 84; ++i)
    expectedChanges += std::to_string(i) + " ";
  for (int i : {201, 202, 210, 211, 356, 357})
    expectedChanges += std::to_string(i) + " ";
  EXPECT_EQ(changedOffsets(before, record), expectedChanges);

  const MainConfig decoded = decodeMainConfig(record);
  EXPECT_EQ(decoded.record, record);
  // Decoding keeps the padding, so the name comes back 40 characters long.
  EXPECT_EQ(decoded.sysopName, "Jane Sysop" + std::string(30, ' '));
  EXPECT_EQ(decoded.idleLimit, 0x01020304);
  EXPECT_EQ(decoded.portKind, 0x0A0B);
  EXPECT_EQ(decoded.channelCount, -3);
  EXPECT_EQ(decoded.multitasker, 0x0102);
}

// The integer fields start at odd offsets, such as 335 and 381, so each is checked one byte at a
// time.
TEST(RecordsUserRecord, FieldsAtTheirOddOffsets) {
  UserRecord user;
  user.record = patterned(kUserRecordLength);
  const std::string before = user.record;
  user.userName = "Carol Caller";
  user.pageLength = 0x0118;
  user.lastCallDate = "261222";
  user.dailyMinutes = 0x023C;
  user.minutesUsedToday = -1;
  user.graphicsMode = 0x0403;
  // 200 does not fit a signed char, so reading it back unchanged shows that the byte is taken as
  // unsigned.
  user.color1 = 200;
  const std::string record = encodeUserRecord(user);

  ASSERT_EQ(record.size(), kUserRecordLength);
  EXPECT_EQ(record.substr(0, 40), "Carol Caller" + std::string(28, ' '));
  EXPECT_EQ(byteAt(record, 335), 0x18);
  EXPECT_EQ(byteAt(record, 336), 0x01);
  EXPECT_EQ(record.substr(375, 6), "261222");
  EXPECT_EQ(byteAt(record, 381), 0x3C);
  EXPECT_EQ(byteAt(record, 382), 0x02);
  EXPECT_EQ(byteAt(record, 383), 0xFF);
  EXPECT_EQ(byteAt(record, 384), 0xFF);
  EXPECT_EQ(byteAt(record, 393), 0x03);
  EXPECT_EQ(byteAt(record, 394), 0x04);
  EXPECT_EQ(byteAt(record, 400), 200);
  // Everything outside the fields is carried, including the bytes between them.
  for (std::size_t i : {40u, 334u, 337u, 374u, 385u, 392u, 395u, 399u, 401u, 1047u})
    EXPECT_EQ(record[i], before[i]) << "byte " << i;

  const UserRecord decoded = decodeUserRecord(record);
  EXPECT_EQ(decoded.record, record);
  EXPECT_EQ(decoded.userName, "Carol Caller" + std::string(28, ' '));
  EXPECT_EQ(decoded.pageLength, 0x0118);
  EXPECT_EQ(decoded.lastCallDate, "261222");
  EXPECT_EQ(decoded.dailyMinutes, 0x023C);
  EXPECT_EQ(decoded.minutesUsedToday, -1);
  EXPECT_EQ(decoded.graphicsMode, 0x0403);
  EXPECT_EQ(decoded.color1, 200);
  // Encoding a record that was just decoded must give the same bytes, or loading and saving would
  // alter the file.
  EXPECT_EQ(encodeUserRecord(decoded), record);
}

TEST(RecordsNodeRecord, DefaultRecordByteForByte) {
  // What no replace touches stays zero: the user record number at 28 to 31, the logon minute at 64
  // and 65, the bytes from 66 to 73 and those from 88 on. Each replacement is as long as the range
  // it covers, so the offsets after it do not move.
  std::string expected(106, '\0');
  expected.replace(0, 4, "\xFF\xFF\xFF\xFF");
  expected.replace(4, 24, std::string(24, ' '));
  expected.replace(32, 32, std::string(32, ' '));
  expected.replace(74, 8, "START   ");
  expected.replace(82, 6, "900101");
  EXPECT_EQ(defaultNodeRecord(), expected);

  const NodeRecord node = decodeNodeRecord(expected);
  EXPECT_EQ(node.connectSpeed, -1);
  EXPECT_EQ(node.userRecordNumber, 0);
  EXPECT_EQ(node.logonMinute, 0);
  EXPECT_EQ(node.nodeDate, "900101");
}

TEST(RecordsNodeRecord, RoundTripCarriesOtherBytes) {
  NodeRecord node = decodeNodeRecord(patterned(kNodeRecordLength));
  const std::string before = node.record;
  // 38400 is 0x9600 and 70000 is 0x11170. The second does not fit 16 bits, so a record number cut
  // to two bytes would come back as 4464.
  node.connectSpeed = 38400;
  node.userRecordNumber = 70000;
  // The last minute of a day, 23 * 60 + 59, is 0x059F and is stored as 9F 05.
  node.logonMinute = 1439;
  node.nodeDate = "261223";
  const std::string record = encodeNodeRecord(node);
  EXPECT_EQ(record.substr(0, 4), std::string("\x00\x96\x00\x00", 4));
  EXPECT_EQ(record.substr(28, 4), std::string("\x70\x11\x01\x00", 4));
  EXPECT_EQ(record.substr(64, 2), "\x9F\x05");
  EXPECT_EQ(record.substr(82, 6), "261223");
  EXPECT_EQ(changedOffsets(before, record), "0 1 2 3 28 29 30 31 64 65 82 83 84 85 86 87 ");
  const NodeRecord decoded = decodeNodeRecord(record);
  EXPECT_EQ(decoded.connectSpeed, 38400);
  EXPECT_EQ(decoded.userRecordNumber, 70000);
  EXPECT_EQ(decoded.logonMinute, 1439);
  EXPECT_EQ(decoded.nodeDate, "261223");
}

TEST(RecordsChannelRecord, FieldsAtTheirOffsets) {
  ChannelRecord channel = decodeChannelRecord(patterned(kChannelRecordLength));
  const std::string before = channel.record;
  channel.flowMode = 2;
  channel.portNumber = 9;
  channel.baseAddress = 0x03F8;
  channel.irq = 4;
  const std::string record = encodeChannelRecord(channel);
  // Bytes 50 and 51 lie between the port number and the base address and belong to none of the
  // four fields, so they must come from the old image.
  EXPECT_EQ(record.substr(46, 10), std::string("\x02\x00\x09\x00", 4) + before.substr(50, 2) +
                                       std::string("\xF8\x03\x04\x00", 4));
  EXPECT_EQ(changedOffsets(before, record), "46 47 48 49 52 53 54 55 ");
  const ChannelRecord decoded = decodeChannelRecord(record);
  EXPECT_EQ(decoded.flowMode, 2);
  EXPECT_EQ(decoded.portNumber, 9);
  EXPECT_EQ(decoded.baseAddress, 0x03F8);
  EXPECT_EQ(decoded.irq, 4);
}

TEST(RecordsHostPaths, FieldsAndFreshRecordOfSpaces) {
  // With no image to start from, the bytes around the two fields are spaces, unlike the zeros that
  // stand in for missing input when decoding.
  HostPaths paths;
  paths.dataDirField = "C:\\VBBS\\DATA\\";
  paths.controlDirField = std::string(50, 'x'); // cut to the field
  const std::string record = encodeHostPaths(paths);
  ASSERT_EQ(record.size(), kHostPathsRecordLength);
  // The path has 13 characters, so 27 spaces fill the field of 40.
  EXPECT_EQ(record.substr(80, 40), "C:\\VBBS\\DATA\\" + std::string(27, ' '));
  EXPECT_EQ(record.substr(200, 40), std::string(40, 'x'));
  EXPECT_EQ(record.substr(0, 80), std::string(80, ' '));
  EXPECT_EQ(record.substr(240), std::string(120, ' '));

  const HostPaths decoded = decodeHostPaths(record);
  EXPECT_EQ(decoded.dataDirField, "C:\\VBBS\\DATA\\" + std::string(27, ' '));
  EXPECT_EQ(decoded.controlDirField, std::string(40, 'x'));
}

// A record cut short (a file shorter than one record): the missing bytes read as zero,
// and the decoded image is the full record length.
TEST(RecordsShortInput, MissingBytesReadAsZero) {
  const std::string cut = patterned(382); // ends inside dailyMinutes at 381
  const UserRecord user = decodeUserRecord(cut);
  EXPECT_EQ(user.record.size(), kUserRecordLength);
  // Byte 381 is the low half of dailyMinutes and the last one present. Its pattern value is (381 *
  // 7 + 3) & 0xFF = 110, and with a missing high byte of zero the field reads 110.
  EXPECT_EQ(user.dailyMinutes, static_cast<uint8_t>(cut[381]));
  EXPECT_EQ(user.minutesUsedToday, 0);
  EXPECT_EQ(user.graphicsMode, 0);
  EXPECT_EQ(user.color1, 0);

  const MainConfig config = decodeMainConfig("");
  EXPECT_EQ(config.record, std::string(kMainConfigRecordLength, '\0'));
  EXPECT_EQ(config.sysopName, std::string(40, '\0'));
  EXPECT_EQ(config.idleLimit, 0);
  EXPECT_EQ(config.portKind, 0);
  EXPECT_EQ(config.channelCount, 0);
  EXPECT_EQ(config.multitasker, 0);

  // The date field starts at offset 82, so an image of 85 bytes still holds "900" and the other
  // three characters read as zero bytes.
  const NodeRecord node = decodeNodeRecord(defaultNodeRecord().substr(0, 85));
  EXPECT_EQ(node.connectSpeed, -1);
  EXPECT_EQ(node.nodeDate, std::string("900\0\0\0", 6));

  // The 47th byte, at offset 46, is the low half of flowMode, which therefore reads as 1;
  // portNumber at offset 48 is missing altogether.
  EXPECT_EQ(decodeChannelRecord(std::string(47, '\x01')).flowMode, 1);
  EXPECT_EQ(decodeChannelRecord(std::string(47, '\x01')).portNumber, 0);
  EXPECT_EQ(decodeHostPaths("").dataDirField, std::string(40, '\0'));
}

} // namespace
} // namespace door
