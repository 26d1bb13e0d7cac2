// `7plus FILE ...`: encodes a file into parts in the current directory.
#include <cstdio>

#include "sevenplus/command.h"
#include "sevenplus/encoder.h"
#include "sevenplus/failure.h"
#include "sevenplus/file_io.h"
#include "sevenplus/names.h"

namespace sevenplus {

int encode_command(const Command& c) {
  auto data = read_whole_file(c.file);
  auto mtime = file_mtime(c.file);
  if (!data || !mtime) throw Failure(kExitNotFound, "Cannot read '" + c.file + "'.");
  EncodeOptions o;
  o.lines_per_part = c.lines_per_part;
  o.parts = c.parts;
  o.part_bytes = c.part_bytes;
  o.cr_line_ends = c.cr_line_ends;
  o.trailer = c.trailer;
  o.send_to = c.send_to;
  o.join = c.join;
  Encoding e = encode(*data, base_name(c.file), dos_stamp(*mtime), o);
  if (!c.overwrite)
    for (const auto& f : e.files)
      if (file_exists(f.name))
        throw Failure(kExitOutputExists, "'" + f.name + "' is already there; -y replaces it.");
  for (const auto& f : e.files) write_whole_file(f.name, f.text);
  std::printf("%s (%zu bytes) as %s: %d part%s of up to %d lines.\n", base_name(c.file).c_str(),
              data->size(), e.dos_name.c_str(), e.parts, e.parts == 1 ? "" : "s", e.lines_per_part);
  if (c.join)
    std::printf("All parts written to '%s'.\n", e.files.front().name.c_str());
  else if (e.parts == 1)
    std::printf("Written: '%s'.\n", e.files.front().name.c_str());
  else
    std::printf("Written: '%s' to '%s'.\n", e.files.front().name.c_str(), e.files.back().name.c_str());
  return kExitOk;
}

}  // namespace sevenplus
