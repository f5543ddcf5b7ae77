// The CSV report of the records a run rewrites or lists: a new host file named on the command
// line, a header row, then one line per record with its outcome, each handed to the host
// with one write once its record is written, so that a run stopped part-way leaves an exact
// list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files/host_file_system.h"
#include "state/text.h"

namespace zonefix {

// One record as the report lists it; texts as stored, in code page 437.
struct ReportEntry {
  uint16_t record_number = 0;  // number of the record in ALLUSERS.DAT
  Text name;                   // the user's name
  Text city;                   // the city
  Text voice_before;           // voice phone as read
  Text voice_after;            // voice phone as written
  Text data_before;            // data phone as read
  Text data_after;             // data phone as written
};

// `field` as one CSV field: in double quotes, its own quotes doubled, when it holds a comma,
// a double quote, CR or LF; as it is otherwise.
std::string CsvField(std::string_view field);

// The CSV line of `entry`, texts in UTF-8, ended by CR LF; `outcome`, what the run did with
// the record, is the last field.
std::string ReportLine(const ReportEntry& entry, std::string_view outcome);

// The report file while the program runs; closed when destroyed.
class UpdateReport {
 public:
  // The header row every report begins with.
  static constexpr std::string_view kHeader =
      "Record,Name,City,Voice before,Voice after,Data before,Data after,Outcome\r\n";

  // Creates `path`, which must not exist yet, and writes kHeader. nullptr when that fails,
  // with `problem` saying why; an existing file is left untouched, a file made here whose
  // header could not be written is removed again.
  static std::unique_ptr<UpdateReport> Create(platform::HostFileSystem& files,
                                              const std::string& path, std::string& problem);
  ~UpdateReport();
  UpdateReport(const UpdateReport&) = delete;
  UpdateReport& operator=(const UpdateReport&) = delete;

  // Writes the line of `entry`, ended by `outcome` (what the run did with the record), with
  // one write. On a host failure, or a line the host takes only in part, the file is cut back
  // to its last whole line and platform::HostFault is thrown, naming the record that was
  // rewritten but not listed.
  void Add(const ReportEntry& entry, std::string_view outcome);

  // Closes and removes the file, for a run that ends before the update could start; the
  // report is unusable afterwards.
  void Discard();

  // The lines written below the header so far.
  int64_t rows() const { return rows_; }
  // The file's name, as given.
  const std::string& path() const { return path_; }

 private:
  UpdateReport(platform::HostFileSystem& files, std::string path, int fd)
      : files_(files), path_(std::move(path)), fd_(fd) {}

  // Hands `line` to the host with one write; a line taken only in part fails as a full disk.
  platform::HostResult WriteLine(std::string_view line);

  platform::HostFileSystem& files_;  // where the report file lives
  std::string path_;                 // its name, as given
  int fd_;                           // its descriptor; -1 once discarded
  int64_t complete_ = 0;             // bytes of the whole lines written so far
  int64_t rows_ = 0;                 // lines written below the header
};

}  // namespace zonefix
