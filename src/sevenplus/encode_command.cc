// `7plus FILE ...`: encodes a file into parts in the current directory, reading and
// writing one part at a time so that a file of any size takes one part's memory.
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "sevenplus/command.h"
#include "sevenplus/encoder.h"
#include "sevenplus/failure.h"
#include "sevenplus/file_io.h"
#include "sevenplus/names.h"

namespace sevenplus {
namespace {

// Encodes one regular file into separate part files or a single joined one. The layout fixes the
// sizes, and one PartMaker built from it gives both the names and the text, so the names checked
// beforehand are those written later. The loop then seeks to each chosen part, reads it, encodes
// it and writes it out. A joined output is committed only after its last part.
struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int encode_command(const Command& c) {
  struct stat st {};
  std::unique_ptr<std::FILE, Closer> in;
  // Testing the type first means a directory or a pipe is never opened; the layout also needs a
  // real size.
  if (::stat(c.file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) in.reset(std::fopen(c.file.c_str(), "rb"));
  if (!in) throw Failure(kExitNotFound, "Cannot read '" + c.file + "'.");
  EncodeOptions o;
  o.lines_per_part = c.lines_per_part;
  o.parts = c.parts;
  o.part_bytes = c.part_bytes;
  o.cr_line_ends = c.cr_line_ends;
  o.trailer = c.trailer;
  o.send_to = c.send_to;
  o.join = c.join;
  const std::string name = base_name(c.file);
  const Layout l = layout(static_cast<long>(st.st_size), o);
  const PartMaker maker(l, name, dos_stamp(st.st_mtime), o);

  std::vector<int> chosen;
  if (c.resend.empty())
    for (int p = 1; p <= l.parts; ++p) chosen.push_back(p);
  else
    chosen = part_list(c.resend, l.parts);

  std::vector<std::string> outputs;
  if (c.join)
    outputs.push_back(maker.joined_file());
  else
    for (int p : chosen) outputs.push_back(maker.part_file(p));
  // All names are tested before anything is written: if only part 3 exists, parts 1 and 2 are not
  // written either.
  if (!c.overwrite)
    for (const auto& f : outputs)
      if (file_exists(f)) throw Failure(kExitOutputExists, "'" + f + "' is already there; -y replaces it.");

  std::optional<Output> joined;
  // No sync is needed, as the source file remains and the parts can be made again.
  if (c.join) joined.emplace(outputs.front(), Output::Sync::No);
  std::vector<unsigned char> bytes;
  for (int p : chosen) {
    // Resized for each part because the last one may be shorter.
    bytes.resize(static_cast<std::size_t>(l.bytes_in(p)));
    // The seek is needed as the chosen parts may leave gaps. A short read means the file no longer
    // has the size the layout was made from.
    if (std::fseek(in.get(), l.first_byte(p), SEEK_SET) != 0 ||
        std::fread(bytes.data(), 1, bytes.size(), in.get()) != bytes.size())
      throw Failure(kExitNotFound, "'" + c.file + "' could not be read to its end; has it changed?");
    std::string text = maker.part_text(p, bytes);
    if (joined) {
      joined->write(text);
      joined->write(maker.join_gap());
    } else {
      Output out(maker.part_file(p), Output::Sync::No);
      out.write(text);
      out.commit();
    }
  }
  if (joined) joined->commit();

  std::printf("%s (%ld bytes) as %s: %d part%s of up to %d lines.\n", name.c_str(), static_cast<long>(st.st_size),
              maker.dos_name.c_str(), l.parts, l.parts == 1 ? "" : "s", l.lines_per_part);
  if (c.join)
    std::printf("%s written to '%s'.\n", c.resend.empty() ? "All parts" : "The parts asked for", outputs.front().c_str());
  else if (outputs.size() == 1)
    std::printf("Written: '%s'.\n", outputs.front().c_str());
  else if (c.resend.empty())
    std::printf("Written: '%s' to '%s'.\n", outputs.front().c_str(), outputs.back().c_str());
  else
    for (const auto& f : outputs) std::printf("Written: '%s'.\n", f.c_str());
  return kExitOk;
}

}  // namespace sevenplus
