/*
 * Maps DOS paths to host paths on real temporary directories and checks drives, letter case,
 * listings, the current directory and the error numbers. Drive variables come from a
 * `FakeEnvironment`, so the process's own environment is not touched. Most tests enter the `job`
 * directory, build a `FileSystem` and compare its answers with paths built by hand; two put a
 * `RecordingFileIo` underneath to make a directory read fail or to count such reads.
 */
#include "dos/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>


#include "support/errors.h"
#include "support/fake_environment.h"
#include "support/recording_io.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace tarvo {
namespace {

using testing::as_unprivileged_user;
using testing::error_of;
using testing::FakeEnvironment;
using testing::InDir;
using testing::TempDir;
using testing::write_bytes;
namespace fs = std::filesystem;

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp.path() / "job");
    fs::create_directories(tmp.path() / "fbb" / "mail" / "mail5");
    env.variables["TARVO_DRIVE_C"] = tmp.path().string();
    // Drive D lies inside drive C, so one host directory can be reached as `C:\FBB\MAIL` and as
    // `D:\MAIL`.
    env.variables["TARVO_DRIVE_D"] = (tmp.path() / "fbb").string();
  }
  HostPath host(const fs::path& p) { return HostPath(p.string()); }
  TempDir tmp;
  FakeEnvironment env;
};

TEST_F(FileSystemTest, DrivesAndRelativePaths) {
  InDir in(tmp.path() / "job");
  FileSystem files(host_file_io(), env);
  EXPECT_EQ(files.file_path("C:\\FBB\\MAIL\\MAIL5\\M_000805.MES", false),
            host(tmp.path() / "fbb/mail/mail5/m_000805.mes"));
  EXPECT_EQ(files.file_path("d:/mail/mail5/x.txt", false), host(tmp.path() / "fbb/mail/mail5/x.txt"));
  EXPECT_EQ(files.file_path("tarvo.cfg", false), host(tmp.path() / "job/tarvo.cfg"));
  // A path that starts at the host root without a drive letter is taken as a host path and not
  // placed under drive C. Only the new last name changes to lower case.
  EXPECT_EQ(files.file_path(DosPath(tmp.path().string() + "/job/TARVO.PTR"), false),
            host(tmp.path() / "job/tarvo.ptr"));
  // Without a backslash after the colon, the path starts at the drive's current directory, not at
  // its root.
  EXPECT_EQ(files.file_path("C:tarvo.ref", false), host(tmp.path() / "job/tarvo.ref"));
  EXPECT_EQ(files.file_path("E:\\tmp\\x", false), HostPath("/tmp/x")) << "unmapped drives are the host root";
}

TEST_F(FileSystemTest, ADirectoryWhoseReadingBreaksOffIsAnErrorNotAnIndexShortOfNames) {
  write_bytes(tmp.path() / "job" / "ONE.ERR", "a");
  InDir in(tmp.path() / "job");
  testing::RecordingFileIo io;
  FileSystem files(io, env);
  // The failure is set after `files` is built, so it meets the lookup itself. If the names read up
  // to the error were kept as the index, the second lookup would miss `ONE.ERR`.
  io.fail(testing::IoCall::ReadDir, EIO, 1, "job");
  EXPECT_EQ(error_of([&] { files.file_path("one.err", true); }), 57);
  EXPECT_EQ(files.file_path("one.err", true), host(tmp.path() / "job/ONE.ERR")) << "and read in full next time";
}

TEST_F(FileSystemTest, LettingListingsGoKeepsOnlyTheDirectoriesOfAFewNames) {
  // The loop runs up to and including the limit, so `mail5` holds one name too many for its
  // listing to survive `drop_listings`, while `job` holds a single name.
  for (int n = 0; n <= static_cast<int>(FileSystem::kKeptListingNames); ++n)
    write_bytes(tmp.path() / "fbb" / "mail" / "mail5" / ("m_" + std::to_string(n) + ".mes"), "");
  write_bytes(tmp.path() / "job" / "TARVO.PTR", " 1 \r\n");
  InDir in(tmp.path() / "job");
  testing::RecordingFileIo io;
  FileSystem files(io, env);
  // The first pass reads both directories. In the second, `job` is answered from the kept listing
  // and `mail5` is read again, which gives the counts 1 and 2 below.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(files.file_path("tarvo.ptr", true), host(tmp.path() / "job/TARVO.PTR"));
    EXPECT_EQ(files.file_path("D:\\MAIL\\MAIL5\\M_1.MES", true), host(tmp.path() / "fbb/mail/mail5/m_1.mes"));
    files.drop_listings();
  }
  EXPECT_EQ(io.count(testing::IoCall::ReadDir, "job"), 1) << "the job's own directory is kept";
  EXPECT_EQ(io.count(testing::IoCall::ReadDir, "mail5"), 2) << "a mail folder is read again";
}

TEST_F(FileSystemTest, HostSpellingOfExistingEntries) {
  write_bytes(tmp.path() / "job" / "Tarvo.Cfg", "a");
  write_bytes(tmp.path() / "job" / "TARVO.CFG", "b");
  write_bytes(tmp.path() / "job" / "Mixed.P01", "c");
  write_bytes(tmp.path() / "job" / "longname.text", "d");
  InDir in(tmp.path() / "job");
  FileSystem files(host_file_io(), env);
  EXPECT_EQ(files.file_path("TARVO.CFG", true), host(tmp.path() / "job/TARVO.CFG")) << "exact first";
  // `TARVO.CFG` comes before `Tarvo.Cfg` because they first differ at the second byte, where `A`
  // sorts before `a`.
  EXPECT_EQ(files.file_path("tarvo.cfg", true), host(tmp.path() / "job/TARVO.CFG"))
      << "else the first in byte order";
  // The name differs from the host's only in letter case. Making a lower-case path here would put
  // a second file beside `Mixed.P01`.
  EXPECT_EQ(files.file_path("MIXED.P01", false), host(tmp.path() / "job/Mixed.P01"))
      << "an existing entry is reused, never duplicated";
  // The four-letter extension hides `longname.text`. The name asked for is cut to three letters
  // and becomes a new file's path beside it.
  EXPECT_EQ(files.file_path("LONGNAME.TEXT", false), host(tmp.path() / "job/longname.tex"))
      << "invalid host names are invisible";
}

TEST_F(FileSystemTest, Failures) {
  write_bytes(tmp.path() / "job" / "plain", "x");
  InDir in(tmp.path() / "job");
  FileSystem files(host_file_io(), env);
  // A missing directory and a plain file used as a directory give the same error, 76.
  EXPECT_EQ(error_of([&] { files.file_path("C:\\NOWHERE\\X.TXT", false); }), 76);
  EXPECT_EQ(error_of([&] { files.file_path("PLAIN\\X.TXT", false); }), 76);
  EXPECT_EQ(error_of([&] { files.file_path("BAD+NAME.TXT", false); }), 64);
  EXPECT_EQ(error_of([&] { files.file_path("", false); }), 52);
  // Drive X is mapped to a directory that does not exist, which is error 68. A letter with no
  // variable at all is no error but the host root.
  env.variables["TARVO_DRIVE_X"] = (tmp.path() / "gone").string();
  FileSystem with_x(host_file_io(), env);
  EXPECT_EQ(error_of([&] { with_x.file_path("X:\\A.TXT", false); }), 68);
}

TEST_F(FileSystemTest, AProgramRunsWithinTheDirectoryNamedOnAnyDriveAndTheJobComesBack) {
  InDir in(tmp.path() / "job");
  FileSystem files(host_file_io(), env);
  std::vector<std::string> seen;
  // `within` moves both the process's working directory and the one `FileSystem` resolves names
  // against. The callback records each of them, then a relative name that depends on the second.
  files.within("D:\\MAIL", [&] {
    seen.push_back(files.current_dir().str());
    seen.push_back(fs::current_path().string());
    seen.push_back(files.file_path("M_1.MES", false).str());
  });
  EXPECT_EQ(seen, (std::vector<std::string>{host(tmp.path() / "fbb/mail").str(), (tmp.path() / "fbb/mail").string(),
                                            host(tmp.path() / "fbb/mail/m_1.mes").str()}))
      << "the directory named, its drive current, while the program runs";
  EXPECT_EQ(files.current_dir(), host(tmp.path() / "job"));
  EXPECT_EQ(fs::current_path(), tmp.path() / "job");
  EXPECT_EQ(files.file_path("X.TXT", false), host(tmp.path() / "job/x.txt")) << "drive C current again";

  // Error 61 passes through `within` unchanged, after the old directory is restored.
  EXPECT_EQ(error_of([&] { files.within("C:\\FBB", [] { fail(Error::DiskFull); }); }), 61);
  EXPECT_EQ(fs::current_path(), tmp.path() / "job") << "back also when the program fails";
  EXPECT_EQ(error_of([&] { files.within("C:\\NOWHERE", [] {}); }), 76);
}

TEST_F(FileSystemTest, ListingInHostOrderWithHiddenAndInvalidNamesLeftOut) {
  auto dir = tmp.path() / "job";
  for (auto n : {"picture.p01", "PROGRAM.P0A", "notes.cor", ".hidden.p01", "too-long-name.p01",
                 "noext"})
    write_bytes(dir / n, "x");
  // The directory's name fits `*.P*`, so its absence from the result shows that only files are
  // listed.
  fs::create_directories(dir / "subdir.p01");
  InDir in(dir);
  FileSystem files(host_file_io(), env);
  std::vector<std::string> names;
  for (const auto& e : files.list("*.P*")) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"PICTURE.P01", "PROGRAM.P0A"}));
  EXPECT_TRUE(files.list("C:\\MISSING\\*.P01").empty());
  // `*` takes only names without an extension, which leaves `noext`.
  EXPECT_EQ(files.list("*").size(), 1u);
}

TEST_F(FileSystemTest, ThePathsAloneAreTheFilesTheFullListingGives) {
  auto dir = tmp.path() / "job";
  for (auto n : {"picture.p01", "PROGRAM.P0A", ".hidden.p01", "too-long-name.p01"}) write_bytes(dir / n, "x");
  // Each entry below matches the pattern but is of another kind. A link counts as what it points
  // to: `linked.p02` is listed, while links to a directory or to nothing are left out, as is the
  // FIFO.
  fs::create_directories(dir / "subdir.p01");
  fs::create_symlink("picture.p01", dir / "linked.p02");
  fs::create_symlink("subdir.p01", dir / "todir.p03");
  fs::create_symlink("nothing", dir / "gone.p04");
  ASSERT_EQ(::mkfifo((dir / "fifo.p05").c_str(), 0666), 0);
  InDir in(dir);
  FileSystem files(host_file_io(), env);
  std::vector<std::string> full, alone;
  for (const auto& e : files.list("*.P*")) full.push_back(std::string(e.host.name()));
  files.list_paths("*.P*", [&](const HostPath& h) { alone.push_back(std::string(h.name())); });
  // Both lists come in host order, so they are sorted before comparison. Byte order puts capitals
  // first, hence `PROGRAM.P0A` ahead of `linked.p02`.
  std::sort(full.begin(), full.end());
  std::sort(alone.begin(), alone.end());
  EXPECT_EQ(full, (std::vector<std::string>{"PROGRAM.P0A", "linked.p02", "picture.p01"}));
  EXPECT_EQ(alone, full);
  alone.clear();
  files.list_paths("C:\\MISSING\\*.P01", [&](const HostPath& h) { alone.push_back(h.str()); });
  EXPECT_TRUE(alone.empty());
}

// Holds the number of open files at its present count, so the next open fails with EMFILE.
class NoMoreFiles {
 public:
  NoMoreFiles() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    // `open` returns the lowest free number, and the limit is one above the highest number
    // allowed. With 0 to 4 in use, `next` is 5, and a limit of 5 leaves no number free.
    int next = ::open("/dev/null", O_RDONLY);
    ::close(next);
    rlimit low = saved_;
    // Only the soft limit is lowered, so the destructor can raise it again without special rights.
    low.rlim_cur = static_cast<rlim_t>(next);
    ::setrlimit(RLIMIT_NOFILE, &low);
  }
  ~NoMoreFiles() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

TEST_F(FileSystemTest, ADirectoryThatCannotBeListedIsAnErrorNotAnEmptyOne) {
  auto dir = tmp.path() / "job";
  write_bytes(dir / "picture.err", "x");
  InDir in(dir);
  FileSystem files(host_file_io(), env);
#ifndef __SANITIZE_ADDRESS__  // the sanitizers check a throw through a pipe of their own
  {
    // `files` is built before the limit starts, and the limit ends with this block, since the
    // steps after it need to open files again.
    NoMoreFiles limit;
    EXPECT_EQ(error_of([&] { files.list("*.ERR"); }), 67);
  }
#endif
  // Others may pass through the parent, and may pass through and write to `dir` but not read it.
  // The refusal therefore comes from listing `dir`, not from reaching it.
  fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_exec);
  fs::permissions(dir, fs::perms::owner_all | fs::perms::others_write | fs::perms::others_exec);
  EXPECT_EQ(as_unprivileged_user([&] { return error_of([&] { FileSystem(host_file_io(), env).list("*.ERR"); }); }), 75)
      << "a directory that may not be read (mode 0333 to the job)";
  // A link to itself cannot be resolved, so nobody can tell whether it is a file, and the whole
  // listing fails. The link to nothing further down has a clear answer and is just left out,
  // leaving `picture.err`.
  fs::create_symlink("loop.err", dir / "loop.err");
  EXPECT_EQ(error_of([&] { files.list("*.ERR"); }), 75) << "an entry that cannot be looked at";
  fs::remove(dir / "loop.err");
  fs::create_symlink("nothing", dir / "gone.err");
  EXPECT_EQ(files.list("*.ERR").size(), 1u) << "a link to nothing is no plain file";
}

// Arguments follow looser rules than `file_path`: a missing directory is put in lower case instead
// of raising 76, and wildcards, which `checked_name` refuses, stay in the last part.
TEST_F(FileSystemTest, ArgumentPaths) {
  write_bytes(tmp.path() / "job" / "Parts" / "Picture.P01", "x");
  InDir in(tmp.path() / "job");
  FileSystem files(host_file_io(), env);
  EXPECT_EQ(files.argument_path("C:\\JOB\\PARTS\\PICTURE.P01"),
            host(tmp.path() / "job/Parts/Picture.P01"));
  EXPECT_EQ(files.argument_path("C:\\JOB\\PARTS\\NEW.P01"), host(tmp.path() / "job/Parts/new.p01"));
  EXPECT_EQ(files.argument_path("C:\\JOB\\DECODED\\*.*"), host(tmp.path() / "job/decoded/*.*"));
}

}  // namespace
}  // namespace tarvo
