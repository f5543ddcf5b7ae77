#include "update/report/report.h"

namespace zonefix {

std::string CsvField(std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
  std::string quoted = "\"";
  for (const char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string ReportLine(const ReportEntry& entry, std::string_view outcome) {
  std::string line = std::to_string(entry.record_number);
  for (const Text* text : {&entry.name, &entry.city, &entry.voice_before, &entry.voice_after,
                           &entry.data_before, &entry.data_after}) {
    line += ',';
    line += CsvField(Utf8FromCp437(*text));
  }
  line += ',' + CsvField(Utf8FromCp437(outcome));
  line += "\r\n";
  return line;
}

std::unique_ptr<UpdateReport> UpdateReport::Create(platform::HostFileSystem& files,
                                                   const std::string& path, std::string& problem) {
  const platform::HostResult created = files.CreateNew(path);
  if (!created.ok()) {
    problem = created.error == platform::HostError::kExists
                  ? "report file '" + path + "' already exists; name a new file"
                  : "cannot create report file '" + path + "': " + created.ErrorText();
    return nullptr;
  }
  std::unique_ptr<UpdateReport> report(
      new UpdateReport(files, path, static_cast<int>(created.value)));
  if (const platform::HostResult written = report->WriteLine(kHeader); !written.ok()) {
    problem = "cannot write report file '" + path + "': " + written.ErrorText();
    report->Discard();  // the file is this run's own and holds no report
    return nullptr;
  }
  return report;
}

UpdateReport::~UpdateReport() {
  // Every line is with the host already; nothing is left to lose.
  if (fd_ >= 0) files_.Close(fd_);
}

void UpdateReport::Discard() {
  if (fd_ < 0) return;
  files_.Close(fd_);
  fd_ = -1;
  files_.Remove(path_);
}

void UpdateReport::Add(const ReportEntry& entry, std::string_view outcome) {
  const platform::HostResult written = WriteLine(ReportLine(entry, outcome));
  if (written.ok()) {
    ++rows_;
    return;
  }
  // Part of the line may have reached the file: the report is cut back to its last whole
  // line, so that every line in it is a record really rewritten.
  files_.Truncate(fd_, complete_);
  throw platform::HostFault("report file: record " + std::to_string(entry.record_number) +
                                " was rewritten but could not be listed",
                            written);
}

platform::HostResult UpdateReport::WriteLine(std::string_view line) {
  platform::HostResult written =
      files_.Write(fd_, reinterpret_cast<const uint8_t*>(line.data()), line.size());
  if (written.ok() && written.value < static_cast<int64_t>(line.size())) {
    // The host took less than the whole line: the device is full.
    written = platform::HostFailure(platform::HostError::kNoSpace, written.value);
  }
  if (written.ok()) complete_ += written.value;
  return written;
}

}  // namespace zonefix
