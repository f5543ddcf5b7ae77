/*
 * Runs the DOS file services against a test machine and compares what they leave in the program's
 * variables with what reached the host. A test usually puts a file on the host, opens it,
 * transfers through the shared data segment and closes it; the handle, error, count and size
 * travel between these calls in one ProgramState. Transfers and size queries therefore need an
 * open before them, and a close leaves the old handle number behind. The recorded host calls show
 * what was asked of the host and at which position, and injected failures show which variables
 * survive an error.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "dos/dos_machine.h"
#include "dos/services.h"
#include "platform/files/read_ahead_file_system.h"
#include "support/dos_fixture.h"
#include "support/recording_output.h"
#include "tests/dos/service_calls.h"

namespace zonefix::dos {
namespace {

using testing::BufferBytes;
using testing::CallCloseByOpen;
using testing::CallFileSize;
using testing::CallOpen;
using testing::CallReadWrite;
using testing::DosFixture;
using testing::FillBuffer;
using testing::HostCall;

// Bytes 0, 1, 2, ... wrapping at 256.
std::string Counting(std::size_t size) {
  // Byte n holds n modulo 256, so a byte read back tells where it came from: 99 is the last of 100
  // bytes, and byte 256 is 0 again.
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i & 0xFF);
  return bytes;
}

// GoogleTest builds a new object of this class for each test, so open handles, injected failures
// and recorded calls do not carry over from one test to the next.
class FileServicesTest : public ::testing::Test {
 protected:
  DosFixture f;
  // Bound to the state inside f, so it must stay declared after f: members are initialised in the
  // order of their declaration.
  ProgramState& s = f.state();
};

TEST_F(FileServicesTest, OpenCodesWithAName) {
  struct Case {
    int16_t code;
    int16_t error;   // ServiceError after the open
    int first_byte;  // the byte a 1-byte read then gives; -1: none (the file is empty)
  };
  // Codes 0 and 2 start at byte 0, code 1 empties the file, and code 3 stands on the last byte,
  // which is 99 in a file of 100. Codes 4 and 5 are refused before the host is called.
  const Case cases[] = {
      {0, 0, 0},
      {1, 0, -1},
      {2, 0, 0},
      {3, 0, 99},
      {4, kBadOpenFunction, 0},
      {5, kBadOpenFunction, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Written anew for each row, since code 1 leaves the file empty for the rows after it.
    f.temp.WriteFile("DATA.BIN", Counting(100));
    f.fs.ClearCalls();
    CallOpen(f.machine(), s, c.code, "DATA.BIN");
    EXPECT_EQ(s.ServiceError, c.error);
    if (c.error != 0) {
      EXPECT_EQ(s.FileHandle, 0);
      EXPECT_TRUE(f.fs.calls().empty());
      continue;
    }
    // DOS keeps handles 0 to 4 for the standard devices, so the first number a file can get is 5.
    EXPECT_GE(s.FileHandle, 5);
    // Position 0 means "go on from where the handle stands", not "go to byte 0". That is why this
    // read shows where the open left the handle.
    CallReadWrite(f.machine(), s, 0, 0, 1);
    ASSERT_EQ(s.ServiceError, 0);
    if (c.first_byte < 0) {
      EXPECT_EQ(s.ByteCount, 0);
    } else {
      EXPECT_EQ(s.ByteCount, 1);
      EXPECT_EQ(static_cast<uint8_t>(BufferBytes(s, 1)[0]), c.first_byte);
    }
    CallCloseByOpen(f.machine(), s);
    EXPECT_EQ(s.ServiceError, 0);
  }
}

TEST_F(FileServicesTest, OpenCodeThreeLetsTheNextWriteReplaceTheLastByte) {
  // An empty file has no last byte to replace, so the write makes it one byte long; a file of 100
  // bytes stays at 100. The size 65536 no longer fits in 16 bits, though its last position, 65535,
  // does.
  for (std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{65536}}) {
    SCOPED_TRACE(size);
    f.temp.WriteFile("LOG.DAT", std::string(size, 'a'));
    CallOpen(f.machine(), s, 3, "LOG.DAT");
    ASSERT_EQ(s.ServiceError, 0);
    FillBuffer(s, "X");
    CallReadWrite(f.machine(), s, 1, 0, 1);
    ASSERT_EQ(s.ServiceError, 0);
    CallCloseByOpen(f.machine(), s);
    const std::string content = f.temp.ReadFile("LOG.DAT");
    ASSERT_EQ(content.size(), size == 0 ? 1 : size);
    EXPECT_EQ(content.back(), 'X');
    // The first X is also the last byte, so exactly one byte was changed and it was the right one.
    EXPECT_EQ(content.find('X'), content.size() - 1);
  }
}

#ifndef _WIN32  // on the real disk of a POSIX host
TEST(FileServicesOnDiskTest, APipeWithoutAWriterOpensAtOnce) {
  DosFixture f(testing::Storage::kDisk);
  ProgramState& s = f.state();
  const std::string pipe = f.temp.Path("RODEDEZU.DAT");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Should the open wait after all, a writer comes after two seconds and ends the wait.
  std::promise<void> opened;
  // Opening a pipe for reading normally blocks until somebody opens it for writing. This thread
  // does so only if the promise is still unset after two seconds, which turns a hang into a failed
  // time check.
  std::thread writer([&pipe, done = opened.get_future()] {
    if (done.wait_for(std::chrono::seconds(2)) == std::future_status::timeout) {
      ::close(::open(pipe.c_str(), O_RDWR));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  CallOpen(f.machine(), s, 0, "RODEDEZU.DAT", 0);
  const auto waited = std::chrono::steady_clock::now() - start;
  // Set before the join, or the join would last the full two seconds. Both come before the ASSERT
  // lines, which return from the test on failure: destroying a thread that was not joined ends the
  // whole process.
  opened.set_value();
  writer.join();
  // The limit lies below the writer's two seconds, so an open that had to be rescued cannot pass.
  EXPECT_LT(waited, std::chrono::seconds(1));
  ASSERT_EQ(s.ServiceError, 0);
  CallReadWrite(f.machine(), s, 0, 0,
                16);  // a pipe has no positions: refused at once, without waiting
  EXPECT_EQ(s.ServiceError, ServiceErrorFor(kSeekError));
  EXPECT_EQ(s.ByteCount, 16);
  CallCloseByOpen(f.machine(), s);
  EXPECT_EQ(s.ServiceError, 0);
}
#endif  // _WIN32

TEST_F(FileServicesTest, CloseByEmptyNameIgnoresTheCodeAndKeepsTheHandleVariable) {
  f.temp.WriteFile("A.DAT", "abc");
  CallOpen(f.machine(), s, 2, "A.DAT");
  const int16_t handle = s.FileHandle;
  CallCloseByOpen(f.machine(), s, 7);
  EXPECT_EQ(s.ServiceError, 0);
  EXPECT_EQ(s.FileHandle, handle);
  // The variable still holds the old number, so this second close names a handle that is no longer
  // open and gets the error.
  CallCloseByOpen(f.machine(), s, 7);
  EXPECT_EQ(s.ServiceError, ServiceErrorFor(kInvalidHandle));
}

TEST_F(FileServicesTest, OpenFailuresLeaveTheHandleVariable) {
  f.temp.MakeDirectory("WC30/DATA");
  f.temp.WriteFile("A.DAT", "abc");
  struct Case {
    const char* name;
    int16_t mode;
    int16_t error;
  };
  // The errors are DOS error numbers plus 256: 258 is 2 (file not found), 259 is 3 (path not
  // found), 261 is 5 (access denied), 268 is 12 (invalid access) and 271 is 15 (invalid drive).
  // Mode 0x72 has the valid access value 2 in its low bits, but its sharing bits hold 7, which DOS
  // does not define. A file used as a directory, as in the last row, counts as a path not found.
  const Case cases[] = {
      {"MISSING.DAT", 2, 258}, {"NOPE\\A.DAT", 2, 259}, {"WC30\\DATA", 0, 261},   {"A.DAT", 3, 268},
      {"A.DAT", 0x72, 268},    {"Q:\\A.DAT", 0, 271},   {"A.DAT\\B.DAT", 0, 259},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.ServiceFunction = 2;
    s.AccessMode = c.mode;
    // A number no open would give, so that any store into the variable shows up below.
    s.FileHandle = 1234;
    DosOpen(f.machine(), s.ServiceFunction, WithNul(c.name), s.AccessMode, s.FileAttribute,
            s.FileHandle, s.ServiceError);
    EXPECT_EQ(s.ServiceError, c.error);
    EXPECT_EQ(s.FileHandle, 1234);
  }
}

TEST_F(FileServicesTest, AFailedMoveUnderCodeThreeLeavesTheFileOpen) {
  f.temp.WriteFile("A.DAT", "abc");
  // Code 3 needs the file's size to find the last byte. The open itself has succeeded by then, so
  // the caller gets an error together with a live handle, which it still has to close.
  f.fs.FailCall(HostCall::kSize, platform::HostError::kBadHandle);
  CallOpen(f.machine(), s, 3, "A.DAT");
  EXPECT_EQ(s.ServiceError, ServiceErrorFor(kInvalidHandle));
  EXPECT_EQ(s.FileHandle, 5);
  CallCloseByOpen(f.machine(), s);
  EXPECT_EQ(s.ServiceError, 0);
}

TEST_F(FileServicesTest, HandlesRunOutAfterFifteenOpenFiles) {
  f.temp.WriteFile("A.DAT", "abc");
  // Nothing is closed in the loop, and opening the same file again takes a new handle every time.
  // Numbers 5 to 19 are the fifteen that can be had; the open after them fails.
  for (int16_t expected = 5; expected < 20; ++expected) {
    CallOpen(f.machine(), s, 0, "A.DAT");
    ASSERT_EQ(s.ServiceError, 0);
    EXPECT_EQ(s.FileHandle, expected);
  }
  CallOpen(f.machine(), s, 0, "A.DAT");
  EXPECT_EQ(s.ServiceError, ServiceErrorFor(kTooManyOpenFiles));
}

TEST_F(FileServicesTest, FileSizeGivesTheSizeAndRewinds) {
  // 70000 is more than 16 bits can hold, so a size cut to 16 bits would come out as 4464.
  for (std::size_t size : {std::size_t{0}, std::size_t{70000}}) {
    SCOPED_TRACE(size);
    f.temp.WriteFile("BIG.DAT", Counting(size));
    CallOpen(f.machine(), s, 3, "BIG.DAT");  // stands on the last byte
    s.FileSize = 12345;
    CallFileSize(f.machine(), s);
    EXPECT_EQ(s.ServiceError, 0);
    EXPECT_EQ(s.FileSize, size);
    // The open left the handle on the last byte, so getting the first four bytes here proves that
    // the size query moved it to the start. With the empty file both sides are empty strings.
    CallReadWrite(f.machine(), s, 0, 0, 4);
    EXPECT_EQ(BufferBytes(s, static_cast<std::size_t>(s.ByteCount)), Counting(size).substr(0, 4));
    CallCloseByOpen(f.machine(), s);
  }
}

#ifndef _WIN32  // on the real disk of a POSIX host
TEST(FileServicesOnDiskTest, FileSizeRefusesFilesBeyondThirtyTwoBits) {
  DosFixture f(testing::Storage::kDisk);  // for sparse files
  ProgramState& s = f.state();
  struct Case {
    uint64_t size;
    int16_t error;
  };
  // Cut to 32 bits, the second size would look like 0 and the third like 100, both believable.
  // They must be refused instead of being reported that way.
  const Case cases[] = {
      {0xFFFFFFFFu, 0},  // the largest size a position can hold
      {0x100000000u, ServiceErrorFor(kSeekError)},
      {0x100000000u + 100, ServiceErrorFor(kSeekError)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    f.temp.WriteFile("HUGE.DAT", "");
    // The file is only extended, not filled, so it needs a file system with sparse files. Where
    // that fails, the skip leaves the whole test, including the rows still to come.
    if (::truncate(f.temp.Path("HUGE.DAT").c_str(), static_cast<off_t>(c.size)) != 0) {
      GTEST_SKIP() << "no sparse file of " << c.size << " bytes here";
    }
    CallOpen(f.machine(), s, 3, "HUGE.DAT");  // moves to the end as well
    // Code 3 fails with the same error as the size query when the end is out of reach, yet the
    // handle is open, as the next check requires.
    EXPECT_EQ(s.ServiceError, c.error);
    ASSERT_NE(s.FileHandle, 0);
    s.FileSize = 12345;
    CallFileSize(f.machine(), s);
    EXPECT_EQ(s.ServiceError, c.error);
    EXPECT_EQ(s.FileSize, c.error == 0 ? c.size : 12345u);
    CallCloseByOpen(f.machine(), s);
  }
}
#endif  // _WIN32

TEST_F(FileServicesTest, AFailedFileSizeKeepsTheSizeVariableAndThePosition) {
  f.temp.WriteFile("A.DAT", "abcdef");
  CallOpen(f.machine(), s, 2, "A.DAT");
  CallReadWrite(f.machine(), s, 0, 0, 2);
  f.fs.FailCall(HostCall::kSize, platform::HostError::kBadHandle);
  s.FileSize = 12345;
  CallFileSize(f.machine(), s);
  EXPECT_EQ(s.ServiceError, ServiceErrorFor(kInvalidHandle));
  EXPECT_EQ(s.FileSize, 12345u);
  // The first read ended at position 2, so "cd" comes next; a rewind in spite of the failure would
  // give "ab".
  CallReadWrite(f.machine(), s, 0, 0, 2);  // not rewound
  EXPECT_EQ(BufferBytes(s, 2), "cd");
}

TEST_F(FileServicesTest, TransfersAtPositionZeroContinueWhereTheLastEnded) {
  f.temp.WriteFile("REC.DAT", "0123456789");
  CallOpen(f.machine(), s, 2, "REC.DAT");
  CallReadWrite(f.machine(), s, 0, 0, 4);
  EXPECT_EQ(BufferBytes(s, 4), "0123");
  CallReadWrite(f.machine(), s, 0, 0, 4);
  EXPECT_EQ(BufferBytes(s, 4), "4567");
  CallReadWrite(f.machine(), s, 0, 1, 3);  // a non-zero position moves there first
  EXPECT_EQ(BufferBytes(s, 3), "123");
  // Ten bytes are in the file, so only those at 8 and 9 are left of the four asked for. The next
  // read starts at 10 and gets none; the short count is the only sign of the end.
  CallReadWrite(f.machine(), s, 0, 8, 4);  // past the end: fewer bytes, no error
  EXPECT_EQ(s.ServiceError, 0);
  EXPECT_EQ(s.ByteCount, 2);
  CallReadWrite(f.machine(), s, 0, 0, 4);
  EXPECT_EQ(s.ServiceError, 0);
  EXPECT_EQ(s.ByteCount, 0);
  FillBuffer(s, "ab");
  CallReadWrite(f.machine(), s, 1, 2, 2);
  EXPECT_EQ(s.ByteCount, 2);
  // The write before ended at 4, so this one fills bytes 4 and 5 and the file then reads
  // 01abab6789.
  CallReadWrite(f.machine(), s, 1, 0, 2);
  CallReadWrite(f.machine(), s, 1, 12, 2);  // beyond the end: the gap reads as bytes 0
  CallCloseByOpen(f.machine(), s);
  // The length is given because the text holds zero bytes; without it the string would end at the
  // first of them, after ten characters.
  EXPECT_EQ(f.temp.ReadFile("REC.DAT"), std::string("01abab6789\0\0ab", 14));
  // Each transfer is one host call at the handle's position; nothing else moves it.
  std::vector<int64_t> reads, writes;
  for (const testing::HostCallRecord& call : f.fs.calls()) {
    if (call.call == HostCall::kRead) reads.push_back(call.at);
    if (call.call == HostCall::kWrite) writes.push_back(call.at);
  }
  EXPECT_EQ(reads, (std::vector<int64_t>{0, 4, 1, 8, 10}));
  EXPECT_EQ(writes, (std::vector<int64_t>{2, 4, 12}));
  // A short count comes from the read itself, without asking the host for the size.
  EXPECT_EQ(f.fs.Count(HostCall::kSize), 0);
}

TEST_F(FileServicesTest, BadTransferCodesOrBuffersTouchNothing) {
  f.temp.WriteFile("REC.DAT", "0123456789");
  CallOpen(f.machine(), s, 2, "REC.DAT");
  struct Case {
    int16_t code;
    uint16_t segment;
    uint16_t offset;
    int16_t error;
  };
  // The codes accepted elsewhere in these tests are 0, 1, 10 and 11; the first three rows lie
  // outside them. In the last row 65530 + 10 = 65540 passes the end of a 65536-byte segment, so
  // the buffer is refused although it starts inside.
  const Case cases[] = {
      {2, kOwnDataSegment, 0, kBadTransferFunction},
      {12, kOwnDataSegment, 0, kBadTransferFunction},
      {-1, kOwnDataSegment, 0, kBadTransferFunction},
      {0, 0x2000, 0, ServiceErrorFor(kInvalidMemoryBlock)},
      {1, kOwnDataSegment, 65530, ServiceErrorFor(kInvalidMemoryBlock)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    f.fs.ClearCalls();
    // Position 3 is asked for on purpose: had a refused call moved the handle, the read after the
    // loop would not give "01".
    CallReadWrite(f.machine(), s, c.code, 3, 10, c.segment, c.offset);
    EXPECT_EQ(s.ServiceError, c.error);
    EXPECT_EQ(s.ByteCount, 10);
    EXPECT_TRUE(f.fs.calls().empty());
  }
  CallReadWrite(f.machine(), s, 0, 0, 2);  // nothing moved: still at the start
  EXPECT_EQ(BufferBytes(s, 2), "01");
}

TEST_F(FileServicesTest, BlockHeaderCodesWriteAndSkipSevenBytes) {
  CallOpen(f.machine(), s, 1, "BLOCK.DAT");
  ASSERT_EQ(s.ServiceError, 0);
  FillBuffer(s, "hello");
  CallReadWrite(f.machine(), s, 11, 0, 5);
  EXPECT_EQ(s.ServiceError, 0);
  // The count covers the data alone; the seven header bytes written before it are left out,
  // although they show in the file size below.
  EXPECT_EQ(s.ByteCount, 5);
  CallReadWrite(f.machine(), s, 11, 0, 2, kDataSegmentNumber, 3);  // "lo" from offset 3
  // Overwrites the buffer, so the "hello" checked below can only have come from the file.
  FillBuffer(s, "-----");
  // This also rewinds the handle, which the read below relies on: its position 0 would otherwise
  // continue at the end of the file.
  CallFileSize(f.machine(), s);
  EXPECT_EQ(s.FileSize, 7u + 5u + 7u + 2u);
  CallReadWrite(f.machine(), s, 10, 0, 5);
  EXPECT_EQ(s.ByteCount, 5);
  EXPECT_EQ(BufferBytes(s, 5), "hello");
  CallCloseByOpen(f.machine(), s);
  const std::string header("\xFD\x00\x10\x00\x00\x05\x00", 7);
  // The header's last four bytes are the buffer offset and the length, low byte first: 3 and 2
  // here, 0 and 5 in the first header.
  const std::string second("\xFD\x00\x10\x03\x00\x02\x00", 7);
  EXPECT_EQ(f.temp.ReadFile("BLOCK.DAT"), header + "hello" + second + "lo");
}

TEST_F(FileServicesTest, WriteFailuresAndFullDisks) {
  struct Case {
    platform::HostError host_error;
    std::size_t stored;  // bytes the host takes before the error
    int16_t error;
    int16_t count;  // ByteCount afterwards
  };
  // A full disk is no error for the program: ServiceError is 0 and only the count, 4 of 10, tells
  // that bytes are missing. With a real error the count keeps the 10 asked for, even if the host
  // had already taken 4.
  const Case cases[] = {
      {platform::HostError::kNoSpace, 4, 0, 4},
      {platform::HostError::kNoSpace, 0, 0, 0},
      {platform::HostError::kNoSpace, 6, 0, 6},
      {platform::HostError::kDeviceFault, 4, ServiceErrorFor(kGeneralFailure), 10},
      {platform::HostError::kBadHandle, 0, ServiceErrorFor(kInvalidHandle), 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.host_error));
    CallOpen(f.machine(), s, 1, "OUT.DAT");
    FillBuffer(s, "abcdefghij");
    f.fs.FailCall(HostCall::kWrite, c.host_error, 1, c.stored);
    CallReadWrite(f.machine(), s, 1, 0, 10);
    EXPECT_EQ(s.ServiceError, c.error);
    EXPECT_EQ(s.ByteCount, c.count);
    CallCloseByOpen(f.machine(), s);
  }
}

TEST_F(FileServicesTest, WritesAtAPositionFailAsTheMoveAndTheWriteDo) {
  struct Case {
    platform::HostError host_error;  // kNone: no failure
    uint8_t device_code;             // with kNone and a code: a fault the host recovers from
    std::size_t stored;              // bytes the host takes before the error
    int16_t error;
    int16_t count;    // ByteCount afterwards
    int64_t next_at;  // where the handle stands afterwards
  };
  constexpr uint8_t kNoFault = 0xFF;
  // The handle ends at 3 plus the bytes the host took: 3 + 10 = 13, 3 + 4 = 7, or 3 when it took
  // none. That holds under an error too, as the device fault with 4 bytes shows. In the last row
  // the write goes through, but the device code itself is left as the error.
  const Case cases[] = {
      {platform::HostError::kNone, kNoFault, 0, 0, 10, 13},
      {platform::HostError::kNoSpace, kNoFault, 4, 0, 4, 7},
      {platform::HostError::kNoSpace, kNoFault, 0, 0, 0, 3},
      {platform::HostError::kDeviceFault, kNoFault, 4, ServiceErrorFor(kGeneralFailure), 10, 7},
      {platform::HostError::kBadHandle, kNoFault, 0, ServiceErrorFor(kInvalidHandle), 10, 3},
      {platform::HostError::kNone, platform::kDeviceWriteFault, 0, platform::kDeviceWriteFault, 10,
       13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.host_error));
    CallOpen(f.machine(), s, 1, "OUT.DAT");
    FillBuffer(s, "abcdefghij");
    if (c.device_code != kNoFault) {
      f.fs.FaultCall(HostCall::kWrite, c.device_code, c.host_error);
    } else if (c.host_error != platform::HostError::kNone) {
      f.fs.FailCall(HostCall::kWrite, c.host_error, 1, c.stored);
    }
    CallReadWrite(f.machine(), s, 1, 3, 10);
    EXPECT_EQ(s.ServiceError, c.error);
    EXPECT_EQ(s.ByteCount, c.count);
    // Forgets the write under test, so the only one counted next is the probe that reveals the
    // position.
    f.fs.ClearCalls();
    CallReadWrite(f.machine(), s, 1, 0, 1);  // continues where the handle stands
    ASSERT_EQ(f.fs.Count(HostCall::kWrite), 1);
    EXPECT_EQ(f.fs.calls().back().at, c.next_at);
    CallCloseByOpen(f.machine(), s);
  }
  // A handle that is not open fails before anything reaches the host.
  CallOpen(f.machine(), s, 1, "OUT.DAT");
  // The handle variable keeps its number after the close, so the write below goes to a handle that
  // is not open.
  CallCloseByOpen(f.machine(), s);
  f.fs.ClearCalls();
  CallReadWrite(f.machine(), s, 1, 3, 10);
  EXPECT_EQ(s.ServiceError, ServiceErrorFor(kInvalidHandle));
  EXPECT_EQ(s.ByteCount, 10);
  EXPECT_TRUE(f.fs.calls().empty());
}

// Record reads and writes at positions over the read-ahead layer, whose window hits the
// machine serves inline, give what they give over the host itself: the bytes and counts of
// every record, a record written back read back, the handle's position after a record read,
// the partial last record and the end; with far fewer host reads.
TEST_F(FileServicesTest, RecordTransfersOverReadAheadGiveWhatTheHostGives) {
  constexpr int kLength = 16;
  constexpr int kRecords = 40;
  // Runs the same calls over the given host and returns everything the program could see, plus the
  // number of reads that reached f.fs. The file is written anew and the record of calls cleared,
  // so that both runs start equal. In the second run f.fs lies below the read-ahead layer, so
  // reads served from the window are not counted.
  const auto transcript = [&](platform::HostFileSystem& host) {
    f.temp.WriteFile("REC.DAT", Counting(kLength * kRecords + 5));
    DosMachine machine(host, f.env, s.DataSegment);
    f.fs.ClearCalls();
    CallOpen(machine, s, 2, "REC.DAT");
    std::vector<std::string> seen;
    const auto note = [&] {
      // A negative count would turn into a huge size in the cast, so it is taken as 0.
      seen.push_back(std::to_string(s.ServiceError) + " " + std::to_string(s.ByteCount) + " " +
                     BufferBytes(s, static_cast<std::size_t>(std::max<int16_t>(s.ByteCount, 0))));
    };
    // Starts at 1 because position 0 would mean the current position. The file has 16 * 40 + 5 =
    // 645 bytes: record 40 at 640 gets the last 5, and record 41 at 656 lies past the end.
    for (int record = 1; record <= kRecords + 1; ++record) {
      CallReadWrite(machine, s, 0, record * kLength, kLength);
      note();
      // After record 20, at 320 to 335, the handle must stand at 336 even if the record came from
      // the window and the host's own position is elsewhere.
      if (record == kRecords / 2) {
        CallReadWrite(machine, s, 0, 0, 4);  // continues where the record read ended
        note();
      }
      // Picks records 3, 10, 17, 24, 31 and 38. Reading each back at once catches a window that
      // still holds the bytes from before the write.
      if (record % 7 == 3) {
        FillBuffer(s, "written back....");
        CallReadWrite(machine, s, 1, record * kLength, kLength);
        note();
        CallReadWrite(machine, s, 0, record * kLength, kLength);
        note();
      }
    }
    CallCloseByOpen(machine, s);
    seen.push_back(f.temp.ReadFile("REC.DAT"));
    return std::make_pair(seen, f.fs.Count(HostCall::kRead));
  };
  const auto [direct, direct_reads] = transcript(f.fs);
  platform::ReadAheadFileSystem read_ahead(f.fs);
  const auto [windowed, windowed_reads] = transcript(read_ahead);
  EXPECT_EQ(windowed, direct);
  // The transcript asks for 41 + 1 + 6 = 48 reads, so with one host read for each in the direct
  // run, the window has to bring them below 24.
  EXPECT_LT(windowed_reads * 2, direct_reads);
}

TEST_F(FileServicesTest, DosCloseGivesThePlainErrorNumber) {
  f.temp.WriteFile("A.DAT", "abc");
  CallOpen(f.machine(), s, 0, "A.DAT");
  const int16_t handle = s.FileHandle;
  DosClose(f.machine(), s.FileHandle, s.CloseResult);
  EXPECT_EQ(s.CloseResult, 0);
  EXPECT_EQ(s.FileHandle, handle);
  DosClose(f.machine(), s.FileHandle, s.CloseResult);
  // The same failure that reaches ServiceError through ServiceErrorFor arrives here as the bare
  // DOS number.
  EXPECT_EQ(s.CloseResult, kInvalidHandle);
}

TEST_F(FileServicesTest, CountFilesMatchesEveryKindOfEntry) {
  f.temp.WriteFile("WC30/DATA/allusers.dat", "x");
  f.temp.WriteFile("WC30/DATA/MESSAGES.DAT", "x");
  f.temp.WriteFile("WC30/DATA/.hidden", "x");
  f.temp.WriteFile("WC30/DATA/README", "x");
  f.temp.MakeDirectory("WC30/DATA/SUB");
  struct Case {
    const char* pattern;
    int16_t count;
  };
  // Names match without regard to case, and directories and dot names count like files. A missing
  // directory or an unmapped drive gives 0. *.* also takes README, which has no dot, so it finds
  // all five entries.
  const Case cases[] = {
      {"C:\\WC30\\DATA\\ALLUSERS.DAT", 1},
      {"wc30/data/AllUsers.Dat", 1},
      {"WC30\\DATA\\SUB", 1},
      {"WC30\\DATA\\.hidden", 1},
      {"WC30\\DATA\\MISSING.DAT", 0},
      {"WC30\\NOPE\\ALLUSERS.DAT", 0},
      {"Q:\\ALLUSERS.DAT", 0},
      {"WC30\\DATA\\*.DAT", 2},
      {"WC30\\DATA\\*.*", 5},
      {"WC30\\DATA\\????????.DAT", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // Set to -1 so that a count of 0 must have been stored by the call.
    s.FileCount = -1;
    DosCountFiles(f.machine(), WithNul(c.pattern), s.FileCount);
    EXPECT_EQ(s.FileCount, c.count);
  }
}

TEST_F(FileServicesTest, NamesWithoutTheirByteZeroAreTakenWhole) {
  f.temp.WriteFile("A.DAT", "abc");
  DosCountFiles(f.machine(), "A.DAT", s.FileCount);
  EXPECT_EQ(s.FileCount, 1);
  s.ServiceFunction = 0;
  DosOpen(f.machine(), s.ServiceFunction, "A.DAT", s.AccessMode, s.FileAttribute, s.FileHandle,
          s.ServiceError);
  EXPECT_EQ(s.ServiceError, 0);
}

}  // namespace
}  // namespace zonefix::dos

#ifndef _WIN32  // on the real disk of a POSIX host
namespace zonefix::dos {
namespace {

// Names DOS cannot tell apart, and links to nothing: neither is there for the services.
TEST(HostNamesTest, LinksToNothingAndCaseClashesAreNotThere) {
  DosFixture f(testing::Storage::kDisk);  // for the link
  ProgramState& s = f.state();
  f.temp.WriteFile("DATA/ALLUSERS.DAT", "new");
  f.temp.WriteFile("DATA/allusers.dat", "stale");
  f.temp.MakeDirectory("bbs");
  f.temp.MakeDirectory("BBS");
  f.temp.WriteFile("bbs/RODEDEZU.DAT", "x");
  std::filesystem::create_symlink(f.temp.Path("NOWHERE"), f.temp.Path("DATA/GONE.DAT"));
  f.Boot();
  testing::RecordingOutput errors;  // standard error, where the clashes are told
  f.machine().set_error_stream(&errors);
  struct Case {
    const char* name;
    int16_t open_error;  // DosOpen code 0
    int16_t count;       // DosCountFiles
  };
  // Both spellings of ALLUSERS.DAT exist, so a DOS name fits two files and finds neither, however
  // it is typed. A clash in a directory name gives the path error instead of the file error.
  const Case cases[] = {
      {"DATA\\ALLUSERS.DAT", ServiceErrorFor(kFileNotFound), 0},
      {"data\\AllUsers.Dat", ServiceErrorFor(kFileNotFound), 0},
      {"BBS\\RODEDEZU.DAT", ServiceErrorFor(kPathNotFound), 0},
      {"DATA\\GONE.DAT", ServiceErrorFor(kFileNotFound), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallOpen(f.machine(), s, 0, c.name, 0);
    EXPECT_EQ(s.ServiceError, c.open_error);
    int16_t count = -1;
    DosCountFiles(f.machine(), WithNul(c.name), count);
    EXPECT_EQ(count, c.count);
  }
  // A wildcard lists what is there: both spellings, never the link to nothing.
  int16_t count = -1;
  DosCountFiles(f.machine(), WithNul("DATA\\*.*"), count);
  EXPECT_EQ(count, 2);
  // A name that stands for two files is never created over either.
  CallOpen(f.machine(), s, 1, "DATA\\ALLUSERS.DAT");
  // Code 1 would empty or create the file, so it is refused with a different error from the plain
  // open, and both files keep their contents.
  EXPECT_EQ(s.ServiceError, ServiceErrorFor(kAccessDenied));
  EXPECT_EQ(f.temp.ReadFile("DATA/ALLUSERS.DAT"), "new");
  EXPECT_EQ(f.temp.ReadFile("DATA/allusers.dat"), "stale");
  // The operator is told once per name which host entries clash.
  const std::string clash =
      f.temp.Path("DATA/ALLUSERS.DAT") + ", " + f.temp.Path("DATA/allusers.dat");
  int clashes = 0;
  for (const std::string& note : errors.writes) {
    if (note.find(clash) != std::string::npos) ++clashes;
  }
  // The first name was opened, counted and opened again with code 1 but is reported once; the
  // second spelling is a name of its own and adds the other note.
  EXPECT_EQ(clashes, 2);  // "DATA\ALLUSERS.DAT" and "data\AllUsers.Dat"
  bool bbs = false;
  for (const std::string& note : errors.writes) {
    // Only this order of the two directories is accepted, the capital spelling first.
    bbs |= note.find(f.temp.Path("BBS") + ", " + f.temp.Path("bbs")) != std::string::npos;
  }
  EXPECT_TRUE(bbs);
}

}  // namespace
}  // namespace zonefix::dos
#endif  // _WIN32
