// Board files that are damaged, truncated or made to mislead: each run ends with a clear
// message and the right exit status, and no byte changes that should not.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "errors/run_end.h"
#include "platform/console/cell_screen.h"
#include "support/board_fixture.h"
#include "support/user_file_builder.h"

namespace zonefix {
namespace {

using platform::CellGrid;
using platform::PresentReason;
using testing::BoardFixture;
using testing::ConfigBytes;
using testing::UserFileBuilder;

// Columns 2-78 of a row, without the blanks around the text.
std::string Inside(const CellGrid& cells, int row) {
  std::string text;
  for (int column = 2; column <= 78; ++column) text.push_back(cells[row - 1][column - 1].character);
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// The run's outcome on a board made of `config` and `users`, answering "Y".
struct Outcome {
  int status = 0;             // exit status
  std::string users;          // ALLUSERS.DAT afterwards
  CellGrid last{};            // the last screen
  int32_t records_read = 0;   // counters at the end
  int32_t records_fixed = 0;  // records written back
};

Outcome RunOn(const std::string& config, const std::string& users) {
  BoardFixture board;
  board.WriteConfig(config);
  board.dos.temp.WriteFile(BoardFixture::kUserFile, users);
  board.console.keyboard.Type('Y');
  Outcome run;
  run.status = board.Run();
  run.users = board.Users();
  run.last = board.LastPresented(PresentReason::kBeforePause);
  if (run.status != kExitUpdated) run.last = board.screen().Cells();
  run.records_read = board.state().RecordsRead;
  run.records_fixed = board.state().RecordsFixed;
  return run;
}

const std::string kConfig = ConfigBytes("SUNSET BBS", "C:\\WC30\\DATA\\");

// A header of `length` bytes in all: zeros with the record length 128 as far as it reaches.
std::string ShortHeader(std::size_t length) {
  std::string header(testing::kHeaderSize, '\0');
  header[testing::kRecordLengthAt] = '\x80';
  return header.substr(0, length);
}

// A file of `records` records of `length` bytes in which every length byte is 255.
std::string LengthBytesOf255(int records, uint16_t length) {
  UserFileBuilder users(length);
  for (int i = 0; i < records; ++i) {
    users.Add({.name = "714-242-1234",
               .city = "714-242-1234",
               .voice = "714-242-1234",
               .data = "714-242-1234",
               .name_length = 255,
               .voice_length = 255,
               .data_length = 255});
  }
  std::string bytes = users.Bytes();
  for (int i = 1; i <= records; ++i) bytes[users.Offset(i, 31)] = '\xFF';  // the city's
  return bytes;
}

// `file` with the voice phone (78) and the data phone (94) of record 1 put as given.
std::string WithPhones(std::string file, const UserFileBuilder& users, const std::string& voice,
                       const std::string& data) {
  file.replace(users.Offset(1, 78), 14, voice);
  file.replace(users.Offset(1, 94), 14, data);
  return file;
}

TEST(HostileUserFileTest, EndsClearlyAndChangesOnlyMovedPhones) {
  struct Case {
    const char* name;
    std::string users;
    std::string expected;  // ALLUSERS.DAT afterwards
    int status;
    int32_t read;   // RecordsRead at the end
    int32_t fixed;  // RecordsFixed at the end
  };
  UserFileBuilder one(1);
  one.Add({.name = "ANN LEE", .voice = "714-242-1234"});
  // The data phone's text area ends with the record's last byte.
  UserFileBuilder shortest(107);
  shortest.Add({.name = "ANN LEE", .voice = "714-242-1234", .data = "714-989-0000"});
  // The second record lacks its last byte: it is not a record.
  UserFileBuilder two(128);
  two.Add({.name = "ANN LEE", .voice = "714-242-1234", .data = "213-555-0101"})
      .Add({.name = "BOB KAY", .voice = "714-242-1234"});
  const std::string cut = two.Bytes().substr(0, 3 * 128 - 1);
  const std::string all255 = LengthBytesOf255(3, 128);
  const Case cases[] = {
      {"record length 1", one.Bytes(), one.Bytes(), kExitNothingDone, 0, 0},
      {"record length 107", shortest.Bytes(),
       WithPhones(shortest.Bytes(), shortest, "909-242-1234  ", "909-989-0000  "), kExitUpdated, 1,
       1},
      {"empty file", "", "", kExitUpdated, 0, 0},
      {"header of 12 bytes", ShortHeader(12), ShortHeader(12), kExitUpdated, 0, 0},
      {"header of 13 bytes", ShortHeader(13), ShortHeader(13), kExitUpdated, 0, 0},
      {"header of 14 bytes", ShortHeader(14), ShortHeader(14), kExitUpdated, 0, 0},
      {"last record cut short by one byte", cut,
       WithPhones(cut, two, "909-242-1234  ", "213-555-0101  "), kExitUpdated, 1, 1},
      {"length bytes of 255", all255, all255, kExitUpdated, 3, 0},
      {"all bytes 255", std::string(4096, '\xFF'), std::string(4096, '\xFF'), kExitNothingDone, 0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = RunOn(kConfig, c.users);
    EXPECT_EQ(run.status, c.status);
    if (c.status == kExitUpdated) {
      EXPECT_EQ(Inside(run.last, 23), "Telephone Area Codes Updated");
    } else {
      EXPECT_TRUE(Inside(run.last, 13).ends_with("-- nothing done.")) << Inside(run.last, 13);
    }
    EXPECT_EQ(run.records_read, c.read);
    EXPECT_EQ(run.records_fixed, c.fixed);
    EXPECT_EQ(testing::FirstDifference(run.users, c.expected), "");
  }
}

TEST(HostileUserFileTest, ControlBytesInNamesAndCitiesStayInTheirCells) {
  std::string name("\x00\x01\x07\x08\x09\x0A\x0C\x0D\x1B[2J\x7F", 13);
  name.append(25 - name.size(), '\x1B');
  std::string city(30, '\0');
  for (std::size_t i = 0; i < city.size(); ++i) city[i] = static_cast<char>(i < 26 ? i + 1 : 0xFF);

  UserFileBuilder hostile(128);
  hostile.Add({.name = name, .city = city, .voice = "714-242-1234"});
  UserFileBuilder plain(128);
  plain.Add({.name = std::string(25, 'N'), .city = std::string(30, 'C'), .voice = "714-242-1234"});
  const Outcome hostile_run = RunOn(kConfig, hostile.Bytes());
  const Outcome plain_run = RunOn(kConfig, plain.Bytes());

  EXPECT_EQ(hostile_run.status, kExitUpdated);
  EXPECT_EQ(hostile_run.records_fixed, 1);
  // The screens differ in the name's and the city's cells only, which hold the bytes as read.
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    for (int column = 1; column <= platform::kScreenColumns; ++column) {
      const auto& got = hostile_run.last[row - 1][column - 1];
      const auto& plain_cell = plain_run.last[row - 1][column - 1];
      const bool in_name = row == 11 && column >= 35 && column < 35 + 25;
      const bool in_city = row == 13 && column >= 35 && column < 35 + 30;
      if (in_name || in_city) {
        const std::string& text = in_name ? name : city;
        EXPECT_EQ(got.character, static_cast<uint8_t>(text[column - 35]))
            << "row " << row << " column " << column;
        EXPECT_EQ(got.attribute, plain_cell.attribute);
      } else {
        EXPECT_EQ(got, plain_cell) << "row " << row << " column " << column;
      }
    }
  }
}

TEST(HostileConfigTest, DamagedConfigurationsFindNoUserFileAndWriteNothing) {
  struct Case {
    const char* name;
    std::string config;
    const char* message;  // row 12, inside the frame
  };
  const std::string blanks32(32, ' ');
  const Case cases[] = {
      // Missing bytes read as blanks: the data directory's length byte reads as 32.
      {"empty", "", "UNABLE TO LOCATE "},
      {"cut before the data directory", kConfig.substr(0, 100), "UNABLE TO LOCATE "},
      {"cut just before its length byte", kConfig.substr(0, testing::kDataDirectoryField.at),
       "UNABLE TO LOCATE "},
      {"cut inside the data directory", kConfig.substr(0, 171),
       "UNABLE TO LOCATE C:\\WC30      ALLUSERS.DAT"},
      // Both lengths too long: the path is the bare name, in the current directory C:\WC30.
      {"length bytes of 255", std::string(256, '\xFF'), "UNABLE TO LOCATE ALLUSERS.DAT"},
  };
  UserFileBuilder users(128);
  users.Add({.name = "ANN LEE", .voice = "714-242-1234"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = RunOn(c.config, users.Bytes());
    EXPECT_EQ(run.status, kExitNothingDone);
    EXPECT_TRUE(Inside(run.last, 12).starts_with(c.message)) << Inside(run.last, 12);
    EXPECT_EQ(testing::FirstDifference(run.users, users.Bytes()), "");
  }
}

}  // namespace
}  // namespace zonefix

#ifndef _WIN32  // on the real disk of a POSIX host
namespace zonefix {
namespace {

// A run on the standard board on disk after `arrange` has set its files up; answers "Y".
struct HostRun {
  int status = 0;
  CellGrid last{};
  std::vector<std::string> notes;
};

HostRun RunArranged(const std::function<void(BoardFixture&)>& arrange) {
  BoardFixture board(testing::Storage::kDisk);  // for links
  board.WriteConfig();
  arrange(board);
  board.console.keyboard.Type('Y');
  HostRun run;
  board.dos.fs.ClearCalls();
  run.status = board.Run();
  run.last = board.screen().Cells();
  run.notes = board.errors.writes;
  return run;
}

TEST(HostNamesRunTest, LinksToNothingAreNotThere) {
  const HostRun users = RunArranged([](BoardFixture& board) {
    std::filesystem::create_symlink(board.dos.temp.Path("NOWHERE"),
                                    board.dos.temp.Path(BoardFixture::kUserFile));
  });
  EXPECT_EQ(users.status, kExitNothingDone);
  EXPECT_EQ(Inside(users.last, 12), "UNABLE TO LOCATE C:\\WC30\\DATA\\ALLUSERS.DAT");

  const HostRun config = RunArranged([](BoardFixture& board) {
    std::filesystem::remove(board.dos.temp.Path(BoardFixture::kConfigFile));
    std::filesystem::create_symlink(board.dos.temp.Path("NOWHERE"),
                                    board.dos.temp.Path(BoardFixture::kConfigFile));
  });
  EXPECT_EQ(config.status, kExitNothingDone);
  EXPECT_EQ(Inside(config.last, 13), "Unable to locate RODEDEZU.DAT -- nothing done.");
}

TEST(HostNamesRunTest, AStaleNameDifferingOnlyInCaseStopsTheRunAndIsNamed) {
  UserFileBuilder users(128);
  users.Add({.name = "ANN LEE", .voice = "714-242-1234"});
  const HostRun run = RunArranged([&](BoardFixture& board) {
    board.dos.temp.WriteFile(BoardFixture::kUserFile, users.Bytes());
    board.dos.temp.WriteFile("WC30/DATA/allusers.dat", users.Bytes());
  });
  EXPECT_EQ(run.status, kExitNothingDone);
  EXPECT_EQ(Inside(run.last, 12), "UNABLE TO LOCATE C:\\WC30\\DATA\\ALLUSERS.DAT");
  ASSERT_EQ(run.notes.size(), 1u);
  EXPECT_NE(run.notes[0].find("/WC30/DATA/ALLUSERS.DAT, "), std::string::npos) << run.notes[0];
  EXPECT_NE(run.notes[0].find("/WC30/DATA/allusers.dat"), std::string::npos) << run.notes[0];
}

// Files the update cannot handle are refused before any record is read, like a file with
// too many records.
}  // namespace
}  // namespace zonefix
#endif  // _WIN32
