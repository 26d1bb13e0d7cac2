// The part reference: what the scan found (parts, corrections, their senders) and what the
// job knows of every file still incomplete in the parts directory, kept in setting 9 as
// tarvo.ref so that a kill between the scan and the error reports loses no sender.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

// One part or correction file the scan copied out of a message.
struct Collected {
  std::string base;    // the encoded file's base name, as its marker line gives it
  std::string part;    // "01" .. "FF" as in the part file's extension; empty for a correction
  int total = 0;       // parts the file has, as the marker line says; 0 when it says none
  std::string sender;  // the call of the station that sent the message
};

// A sender still owed an error report for a file it sent a part or correction of.
struct PendingSender {
  std::string base, sender;
};

// What section 4 hands to the sections after it. Each file copied out stands once, as the
// sender owed its report: the list goes into the part reference as it is, and thousands of
// parts are not held twice.
struct ScanFindings {
  struct Part {
    uint32_t found;    // its place among the files found
    int total = 0;
    std::string part;  // as Collected has it
  };
  int32_t last_number = 0;  // of the last directory record read; 0 when there was none
  std::vector<PendingSender> found;  // every part and correction file, in the order copied
  std::vector<Part> parts;           // those of them that are parts, in the same order

  void add(const Collected& c);
};

// The calls of the stations that sent a file, each once, in order of arrival. One string,
// each call ended by a NUL (a call is cut at its first NUL, so none holds one): a list of
// strings took a block of its own for each of thousands of files.
class Senders {
 public:
  Senders() = default;
  Senders(std::initializer_list<std::string_view> calls) {
    for (std::string_view c : calls) add(c);
  }
  void add(std::string_view call);  // unless it is there already; none holding a NUL
  bool empty() const { return calls_.empty(); }
  std::string front() const { return calls_.substr(0, calls_.find('\0')); }
  std::vector<std::string> list() const;

 private:
  std::string calls_;
};

// A file with parts in the parts directory that has not come out complete yet.
struct FileRecord {
  std::string base;
  int total = 0;                     // 0 while no marker line said it
  std::string parts;                 // received, as "01" .. "FF" a blank apart, in order of arrival
  Senders senders;
  int64_t newest = 0;                // when its newest part or correction arrived
  int64_t asked_at = 0;              // when its lost parts were last asked for; 0 never
  std::string asked_for;             // the missing parts that request named, "02 03"
};

struct PartReference {
  std::vector<PendingSender> pending;  // in the order the scans collected them
  std::vector<FileRecord> files;

  // A run's findings after what earlier runs left: nothing is started afresh.
  void merge(ScanFindings&& found, int64_t now);
  // The sender owed a report for this ERR file: the first pending one whose base name is
  // the ERR file's base name, in any letter case.
  std::optional<std::string> pending_sender(const std::string& err_name) const;
  void answered(const std::string& base);  // its pending senders have had their report
  // Keeps only the files that still have a part among these base names (decoded or
  // purged files go).
  void keep_only(const std::vector<std::string>& bases_with_parts);
};

// Who sent the file of a base name: the first sender owed a report for it, else the first
// station that sent a part of it. For a section that asks it of every file it decodes while
// the reference stays as it is: made at the first question, a look each after it (a search
// of the whole reference for each file grew with the square of the files).
class FileSenders {
 public:
  explicit FileSenders(const PartReference& ref) : ref_(ref) {}
  std::optional<std::string> of(const std::string& base);

 private:
  const PartReference& ref_;
  std::optional<std::unordered_map<std::string, std::string>> by_base_;  // in upper case
};

bool same_name(const std::string& a, const std::string& b);  // letter case not counting

std::string format_reference(const PartReference& ref);
// Lines it cannot read are passed over: what is left of the record still counts.
PartReference parse_reference(const std::string& text);

// setting 9 + "\tarvo.ref"; an empty reference leaves no file.
PartReference load_part_reference(RunState& state, Platform& p);
void save_part_reference(const RunState& state, Platform& p, const PartReference& ref);
// Drops the files with no part left in setting 5 (the base names of the parts there, as
// the purge listed them), and saves what is left.
void forget_finished_files(const RunState& state, Platform& p, PartReference& ref,
                           const std::vector<std::string>& bases_with_parts);

}  // namespace tarvo
