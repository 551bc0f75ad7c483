// The map template writer: the exact bytes of the file, rewriting in place, where a name
// lands, every way the file can fail to open, and a write that fails after the open.

#include "MapTemplate.h"
#include "FakeMessageRoutine.h"
#include "Printable.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tovel {
namespace {

namespace fs = std::filesystem;
using test::FakeMessageRoutine;
using test::ReadWholeFile;
using test::ShownMessage;
using test::TemporaryDirectory;
using test::WriteWholeFile;

// Each line followed by CR LF, as the file has them.
std::string Lines(std::initializer_list<std::string_view> lines)
{
    std::string out;
    // Every line gets CR LF, the last one too, so an empty list gives an empty string and an empty
    // view gives a bare CR LF; for example, {"map", "3"} gives "map\r\n3\r\n", 8 bytes.
    for (const std::string_view line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

// Gives count copies of row, each ended with CR LF; a count of zero or below gives an empty
// string, because the loop never runs. Rows(2, "bbb") gives "bbb\r\nbbb\r\n", 10 bytes.
std::string Rows(int count, const std::string& row)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += row + "\r\n";
    return out;
}

// A default-built record with only the file name set, so every test starts from the defaults that
// kDefaultHeader writes out.
CMapSettings WritingTo(const std::string& fileName)
{
    CMapSettings settings;
    settings.m_fileName = fileName;
    return settings;
}

// The header for a default record is 48 bytes: map 5, test course 13, VARNE 7, 3 is 3, 3000 is 6,
// 30 and 30 are 4 each, 3 is 3 and 0 is 3.
const std::string kDefaultHeader =
    Lines({"map", "test course", "VARNE", "3", "3000", "30", "30", "3", "0"});
// Thirty rows of 30 letters plus CR LF are 30 × 32 = 960 bytes; with the 48-byte header that makes
// the 1008 bytes the defaults test expects.
const std::string kDefaultContent = kDefaultHeader + Rows(30, std::string(30, 'b'));

// Counts the entries of /proc/self/fd. The iterator's own descriptor is counted alike on each
// call, so only the difference between two counts tells whether a descriptor was left open.
std::size_t OpenDescriptorCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Reads errno when it throws, so it must be called right after the failing call, before anything
// else can change errno.
void ThrowSystemError(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// A descriptor closed when the test is done with it.
class ScopedFd final
{
public:
    // A negative descriptor throws at once with the errno of the call that made it, so a prepare
    // step whose open failed stops the test there.
    explicit ScopedFd(int fd) : m_fd(fd)
    {
        if (m_fd < 0)
            ThrowSystemError("open");
    }
    ~ScopedFd() { ::close(m_fd); }
    // Copying is deleted so that each descriptor is closed by one object only, once.
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Makes a folder the working directory and returns to the previous one afterwards, even if
// the previous one cannot be named any more.
class ScopedWorkingDirectory final
{
public:
    // The previous folder is kept as an open descriptor rather than a path, so fchdir can go back
    // even after that folder was renamed or its path stopped resolving.
    explicit ScopedWorkingDirectory(const fs::path& directory)
        : m_previous(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_previous < 0)
            ThrowSystemError("open .");
        // If chdir fails the constructor throws and the destructor never runs, so the descriptor
        // is closed here. errno is saved first because close may change it.
        if (::chdir(directory.c_str()) != 0) {
            const int error = errno;
            ::close(m_previous);
            throw std::system_error(error, std::generic_category(), "chdir");
        }
    }
    ~ScopedWorkingDirectory()
    {
        // Going on in the wrong folder would let later tests write relative names in the wrong
        // place, so the process stops.
        if (::fchdir(m_previous) != 0)
            std::abort(); // every later test would run in the wrong folder
        ::close(m_previous);
    }
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    int m_previous;
};

// Each test gets a fresh temporary folder and a fake message routine that records every message
// the writer shows.
class WriterTest : public ::testing::Test
{
protected:
    TemporaryDirectory dir;
    FakeMessageRoutine messages;
};

// Width 3 and height 2 shorten the 48-byte header by one byte each, to 46, and the two rows of
// "bbb" plus CR LF add 10 bytes, which gives 56.
TEST_F(WriterTest, WorkedExampleGivesExactlyTheListedBytes)
{
    CMapSettings settings = WritingTo(dir / "plan.txt");
    settings.m_width = 3;
    settings.m_height = 2;
    // Counted before the write, so a descriptor the writer leaves open shows up as a difference
    // afterwards.
    const std::size_t descriptorsBefore = OpenDescriptorCount();

    EXPECT_EQ(WriteMapTemplate(settings, messages), WriteStatus::Written);

    const std::string expected = "map\r\n"
                                 "test course\r\n"
                                 "VARNE\r\n"
                                 "3\r\n"
                                 "3000\r\n"
                                 "3\r\n"
                                 "2\r\n"
                                 "3\r\n"
                                 "0\r\n"
                                 "bbb\r\n"
                                 "bbb\r\n";
    // Checks the expected literal itself, so a slip in typing it fails here and is not blamed on
    // the writer.
    ASSERT_EQ(expected.size(), 56u);
    EXPECT_EQ(ReadWholeFile(dir / "plan.txt"), expected);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore) << "the file must be closed";
}

TEST_F(WriterTest, DefaultsGiveAFileOf1008Bytes)
{
    // WriteMapTemplate takes the message routine and returns only the status;
    // WriteMapTemplateFile, used elsewhere, returns a result whose status is read and needs no
    // routine.
    EXPECT_EQ(WriteMapTemplate(WritingTo(dir / "plan.txt"), messages), WriteStatus::Written);

    const std::string written = ReadWholeFile(dir / "plan.txt");
    EXPECT_EQ(written.size(), 1008u);
    EXPECT_EQ(kDefaultHeader.size(), 48u);
    EXPECT_EQ(written, kDefaultContent);
}

// Header: 5 + 14 + 18 + 3 + 6 + 5 + 5 + 3 + 3 = 62 bytes; 250 rows of 250 letters plus CR LF add
// 250 × 252 = 63000 bytes, 63062 in all.
TEST_F(WriterTest, LargestAllowedFileIs63062Bytes)
{
    CMapSettings settings = WritingTo(dir / "largest.txt");
    settings.m_name = std::string(12, 'n');
    settings.m_design = std::string(16, 'd');
    settings.m_level = 5;
    settings.m_limit = 9999;
    settings.m_width = 250;
    settings.m_height = 250;
    settings.m_size = 5;
    settings.m_type = 6;

    EXPECT_EQ(WriteMapTemplateFile(settings).status, WriteStatus::Written);

    const std::string written = ReadWholeFile(dir / "largest.txt");
    EXPECT_EQ(written.size(), 63062u);
    EXPECT_EQ(written, Lines({"map", std::string(12, 'n'), std::string(16, 'd'), "5", "9999", "250",
                              "250", "5", "6"}) +
                           Rows(250, std::string(250, 'b')));
}

// A record changed from the defaults, and what the writer must make of it.
template <typename Expected> struct RecordCase
{
    // The name the test is printed with.
    std::string label;
    // Applied to a record that WritingTo has set up, to change it from the defaults before the
    // write.
    std::function<void(CMapSettings&)> change;
    // What the file must hold: its bytes for ContentCase, its length for SizeCase.
    Expected expected;
};

template <typename Expected> void PrintTo(const RecordCase<Expected>& c, std::ostream* out)
{
    *out << c.label;
}

using ContentCase = RecordCase<std::string>; // the file's bytes
using SizeCase = RecordCase<std::uint64_t>;  // the file's length

// Combines the fixture's folder and message routine with one record case per test.
class WrittenContent : public WriterTest, public ::testing::WithParamInterface<ContentCase>
{
};

TEST_P(WrittenContent, MatchesByteForByte)
{
    CMapSettings settings = WritingTo(dir / "plan.txt");
    // The change runs on the local copy, so each case starts from the defaults and not from the
    // previous case's record.
    GetParam().change(settings);

    EXPECT_EQ(WriteMapTemplateFile(settings).status, WriteStatus::Written);

    EXPECT_EQ(ReadWholeFile(dir / "plan.txt"), GetParam().expected);
    // The length the writer reserves is computed separately from the bytes it writes; a mismatch
    // would leave a file too long or too short.
    EXPECT_EQ(MapTemplateFileSize(settings), GetParam().expected.size())
        << "the length reserved must be the length written";
}

// Values outside the form's limits reach the writer only when it is driven directly; it
// validates nothing and writes what the record holds.
INSTANTIATE_TEST_SUITE_P(
    Grid, WrittenContent,
    ::testing::Values(
        ContentCase{"height 0: header only", [](CMapSettings& s) { s.m_height = 0; },
                    Lines({"map", "test course", "VARNE", "3", "3000", "30", "0", "3", "0"})},
        ContentCase{"negative height: header only", [](CMapSettings& s) { s.m_height = -5; },
                    Lines({"map", "test course", "VARNE", "3", "3000", "30", "-5", "3", "0"})},
        ContentCase{
            "width 0: empty rows",
            [](CMapSettings& s) {
                // Width 0 with height 2 gives two rows with no letters, each of them a bare CR LF.
                s.m_width = 0;
                s.m_height = 2;
            },
            Lines({"map", "test course", "VARNE", "3", "3000", "0", "2", "3", "0", "", ""})},
        ContentCase{
            "negative width: empty rows",
            [](CMapSettings& s) {
                // A negative width writes no letters, as zero does, but the header keeps "-3".
                s.m_width = -3;
                s.m_height = 3;
            },
            Lines({"map", "test course", "VARNE", "3", "3000", "-3", "3", "3", "0", "", "", ""})},
        ContentCase{
            "negative numbers keep their sign",
            [](CMapSettings& s) {
                s.m_level = -1;
                // The smallest 32-bit value is written as -2147483647 - 1, because the literal
                // 2147483648 would not fit an int before it was negated.
                s.m_limit = -2147483647 - 1;
                s.m_size = -30;
                s.m_type = -6;
                s.m_height = 0;
            },
            Lines({"map", "test course", "VARNE", "-1", "-2147483648", "30", "0", "-30", "-6"})}));

INSTANTIATE_TEST_SUITE_P(
    Texts, WrittenContent,
    ::testing::Values(
        ContentCase{"empty name and design",
                    [](CMapSettings& s) {
                        // Empty texts still give their lines, each a bare CR LF.
                        s.m_name.clear();
                        s.m_design.clear();
                        s.m_height = 0;
                    },
                    Lines({"map", "", "", "3", "3000", "30", "0", "3", "0"})},
        ContentCase{"blanks at both ends stay",
                    [](CMapSettings& s) {
                        // Blanks and tabs at either end are written as they are, with no trimming.
                        s.m_name = "  a b  ";
                        s.m_design = "\tx ";
                        s.m_height = 0;
                    },
                    Lines({"map", "  a b  ", "\tx ", "3", "3000", "30", "0", "3", "0"})},
        // An LF inside a text ends a line like any other: CR LF.
        ContentCase{
            "line feeds inside the texts",
            [](CMapSettings& s) {
                // "two\nlines" becomes two lines and "\n\n" becomes three empty ones, each ended
                // with CR LF.
                s.m_name = "two\nlines";
                s.m_design = "\n\n";
                s.m_height = 1;
                s.m_width = 2;
            },
            Lines({"map", "two", "lines", "", "", "", "3", "3000", "2", "1", "3", "0", "bb"})},
        // Bytes go out unchanged: two-byte characters, bytes above 0x7F and a lone CR.
        ContentCase{
            "bytes pass unchanged",
            [](CMapSettings& s) {
                s.m_name = "caf\xC3\xA9";
                // A lone CR is not made into CR LF, and bytes above 0x7F are not checked as UTF-8.
                s.m_design = "a\rb\x81\xFF";
                s.m_height = 0;
            },
            Lines({"map", "caf\xC3\xA9", "a\rb\x81\xFF", "3", "3000", "30", "0", "3", "0"})}));

// The length the writer reserves before it touches an old file, for records the form gives
// and for values only a direct caller can pass, where 32 bits would wrap.
class FileSize : public WriterTest, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P(FileSize, IsTheLengthOfTheContent)
{
    // Only the size is checked for records too large to write; the file is written and measured
    // only up to 1 MiB.
    CMapSettings settings = WritingTo(dir / "plan.txt");
    GetParam().change(settings);
    EXPECT_EQ(MapTemplateFileSize(settings), GetParam().expected);
    // 1u << 20 is 1048576 bytes, so the two cases whose length is in the billions are only
    // computed.
    if (GetParam().expected > 1u << 20)
        return; // too large to write here
    ASSERT_EQ(WriteMapTemplateFile(settings).status, WriteStatus::Written);
    EXPECT_EQ(fs::file_size(dir / "plan.txt"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Records, FileSize,
                         ::testing::Values(SizeCase{"defaults", [](CMapSettings&) {}, 1008},
                                           SizeCase{"worked example",
                                                    [](CMapSettings& s) {
                                                        // The same record as the worked example, and the
                                                        // same 56 bytes.
                                                        s.m_width = 3;
                                                        s.m_height = 2;
                                                    },
                                                    56},
                                           SizeCase{"largest the form allows",
                                                    [](CMapSettings& s) {
                                                        s.m_name = std::string(12, 'n');
                                                        s.m_design = std::string(16, 'd');
                                                        s.m_limit = 9999;
                                                        s.m_width = 250;
                                                        s.m_height = 250;
                                                    },
                                                    63062},
                                           SizeCase{"empty texts, no rows",
                                                    [](CMapSettings& s) {
                                                        // Header alone: map 5, two empty texts 2 each, 3 is
                                                        // 3, 3000 is 6, 30 is 4, -1 is 4, then 3 and 0 at 3
                                                        // each, 32 bytes in all.
                                                        s.m_name.clear();
                                                        s.m_design.clear();
                                                        s.m_height = -1;
                                                    },
                                                    5 + 2 + 2 + 3 + 6 + 4 + 4 + 3 + 3},
                                           SizeCase{"largest width and height",
                                                    [](CMapSettings& s) {
                                                        // Each width and height figure takes 12 bytes, which
                                                        // makes a 64-byte header; 2147483647 rows of
                                                        // 2147483649 bytes come to about 4.6 × 10^18, which
                                                        // fits in 64 bits but not in 32.
                                                        s.m_width = 2147483647;
                                                        s.m_height = 2147483647;
                                                    },
                                                    64 + 2147483647ull * 2147483649ull},
                                           SizeCase{"smallest width, largest height: empty rows",
                                                    [](CMapSettings& s) {
                                                        // "-2147483648" takes 13 bytes where "30" took 4,
                                                        // giving a 65-byte header; the negative width gives
                                                        // empty rows of 2 bytes each.
                                                        s.m_width = -2147483647 - 1;
                                                        s.m_height = 2147483647;
                                                    },
                                                    65 + 2147483647ull * 2}));

// Rows longer than the output buffer make the text cross buffer boundaries mid-row and mid
// line end; no byte may be lost or doubled there.
TEST_F(WriterTest, RowsLongerThanTheOutputBufferArriveWhole)
{
    // Each row is one letter longer than the buffer, so buffer boundaries fall inside rows and
    // between CR and LF.
    const auto width = static_cast<std::int32_t>(kOutputBufferSize + 1);
    CMapSettings settings = WritingTo(dir / "wide.txt");
    settings.m_width = width;
    settings.m_height = 3;

    EXPECT_EQ(WriteMapTemplateFile(settings).status, WriteStatus::Written);

    EXPECT_EQ(
        ReadWholeFile(dir / "wide.txt"),
        Lines({"map", "test course", "VARNE", "3", "3000", std::to_string(width), "3", "3", "0"}) +
            Rows(3, std::string(kOutputBufferSize + 1, 'b')));
}

TEST_F(WriterTest, RewritesAnExistingFileInPlace)
{
    const std::string path = dir / "plan.txt";
    // 5000 old bytes are far more than the new header, so any old tail that was not cut off would
    // show in the comparison below.
    WriteWholeFile(path, std::string(5000, 'z'));
    // A mode other than the default one, so a file created anew under this name would show a
    // different mode.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // A second name for the same inode; only a rewrite of that inode changes what this name reads.
    ASSERT_EQ(::link(path.c_str(), (dir / "other-name.txt").c_str()), 0);
    struct stat before = {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    CMapSettings settings = WritingTo(path);
    settings.m_height = 0;
    EXPECT_EQ(WriteMapTemplateFile(settings).status, WriteStatus::Written);

    // None of the old bytes remain, and the same file was emptied and filled: no new file
    // took its name, so its mode stays and a second link to it sees the new content.
    const std::string expected =
        Lines({"map", "test course", "VARNE", "3", "3000", "30", "0", "3", "0"});
    EXPECT_EQ(ReadWholeFile(path), expected);
    EXPECT_EQ(ReadWholeFile(dir / "other-name.txt"), expected);
    struct stat after = {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // The mask keeps the permission bits and the setuid, setgid and sticky bits, and drops the
    // file-type bits.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

// A link to a regular file is followed: the file it leads to is rewritten, the link stays.
TEST_F(WriterTest, SymbolicLinkToAFileRewritesThatFile)
{
    const std::string target = dir / "target.txt";
    WriteWholeFile(target, "old content\n");
    // The writer gets the link's name, not the target's.
    fs::create_symlink(target, dir / "plan.txt");

    EXPECT_EQ(WriteMapTemplate(WritingTo(dir / "plan.txt"), messages), WriteStatus::Written);

    // symlink status is checked, so a regular file that had replaced the link would fail here.
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "plan.txt"));
    EXPECT_EQ(ReadWholeFile(target), kDefaultContent);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(WriterTest, NameWithoutExtensionGetsNone)
{
    EXPECT_EQ(WriteMapTemplateFile(WritingTo(dir / "plan")).status, WriteStatus::Written);

    // The folder must hold exactly one entry named "plan": no extension added and no other file
    // left behind.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"plan"});
}

TEST_F(WriterTest, RelativeNameLandsInTheWorkingDirectory)
{
    fs::create_directory(dir.Path() / "work");
    {
        // In its own block, so the working directory is back before the file is read below.
        ScopedWorkingDirectory inWork(dir.Path() / "work");
        EXPECT_EQ(WriteMapTemplateFile(WritingTo("plan.txt")).status, WriteStatus::Written);
    }
    EXPECT_EQ(ReadWholeFile(dir / "work/plan.txt"), kDefaultContent);
}

// ---------------------------------------------------------------------------------------
// Open failures

// Everything below a folder: kind, permissions and, for regular files, the content.
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    std::map<std::string, std::string> entries;
    // symlink_status describes each link itself rather than its target, and only regular files are
    // read, so a FIFO or socket in the folder is listed but never opened.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto status = entry.symlink_status();
        std::string description = std::to_string(static_cast<int>(status.type())) + " " +
                                  std::to_string(static_cast<int>(status.permissions()));
        if (status.type() == fs::file_type::regular)
            description += " " + ReadWholeFile(entry.path().string());
        // Keys are paths relative to the root, so any entry that is added, removed, or changed in
        // kind, mode or content makes the two snapshots differ.
        entries[fs::relative(entry.path(), root).string()] = description;
    }
    return entries;
}

// A second process that holds a file open, with or without a lock, until this object is
// destroyed.
class LockHoldingProcess final
{
public:
    // The first three take a lock; the last two only keep the file open in another process.
    enum class Lock
    {
        FlockExclusive,
        FcntlWriteWholeFile,
        FcntlReadSomeBytes,
        NoneOpenForAppending,
        NoneOpenReadOnly,
    };

    LockHoldingProcess(const std::string& path, Lock lock)
    {
        int ready[2];
        int release[2];
        // Both pipes are close-on-exec. One tells the parent whether the helper took its lock;
        // closing the other is the sign for the helper to exit.
        if (::pipe2(ready, O_CLOEXEC) != 0)
            ThrowSystemError("pipe2");
        if (::pipe2(release, O_CLOEXEC) != 0)
            ThrowSystemError("pipe2");
        m_pid = ::fork();
        if (m_pid < 0)
            ThrowSystemError("fork");
        // Child: it closes the ends it does not use, so that its read on release sees end of file
        // once the parent closes the write end.
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(path.c_str(), OpenFlags(lock));
            // A failed open reports '0' without any attempt to lock.
            const char locked = fd >= 0 && TakeLock(fd, lock) ? '1' : '0';
            (void)!::write(ready[1], &locked, 1);
            char ignored = 0;
            // Blocks here, holding the descriptor and its lock, until the parent closes its end of
            // the release pipe.
            while (::read(release[0], &ignored, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char locked = '0';
        // reported is false when the read returns 0 or fails; in both cases the helper said
        // nothing.
        const bool reported = ::read(ready[0], &locked, 1) == 1;
        ::close(ready[0]);
        // The destructor does not run when a constructor throws, so the helper is released and
        // reaped here before throwing.
        if (!reported || locked != '1') {
            Release();
            throw std::runtime_error("the helper process could not lock " + path);
        }
    }
    ~LockHoldingProcess() { Release(); }
    LockHoldingProcess(const LockHoldingProcess&) = delete;
    LockHoldingProcess& operator=(const LockHoldingProcess&) = delete;

private:
    // The locking kinds open for reading and writing, which both a fcntl read lock and a write
    // lock need.
    static int OpenFlags(Lock lock)
    {
        switch (lock) {
        case Lock::NoneOpenForAppending:
            return O_WRONLY | O_APPEND;
        case Lock::NoneOpenReadOnly:
            return O_RDONLY;
        default:
            return O_RDWR;
        }
    }

    static bool TakeLock(int fd, Lock lock)
    {
        // These kinds take no lock; an open descriptor is all they hold.
        if (lock == Lock::NoneOpenForAppending || lock == Lock::NoneOpenReadOnly)
            return true;
        // LOCK_NB makes a lock that is already held fail at once instead of waiting.
        if (lock == Lock::FlockExclusive)
            return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        // Zeroed, so a write lock has start 0 and length 0, which covers the whole file however
        // far it grows.
        struct flock range = {};
        range.l_whence = SEEK_SET;
        if (lock == Lock::FcntlWriteWholeFile) {
            range.l_type = F_WRLCK;
        } else {
            range.l_type = F_RDLCK;
            // A read lock on bytes 2 to 4, to show that a lock on part of the file is also found.
            range.l_start = 2;
            range.l_len = 3;
        }
        return ::fcntl(fd, F_SETLK, &range) == 0;
    }

    void Release()
    {
        ::close(m_release); // the helper's read sees the end and it exits
        ::waitpid(m_pid, nullptr, 0);
    }

    // Defaults for the time before fork and pipe have given real values.
    pid_t m_pid = -1;
    int m_release = -1;
};

// What a case leaves in place for the writer: the name to write to and, when needed, what keeps
// the obstacle in force.
struct Obstacle
{
    std::string fileName;
    // Type-erased ownership of a ScopedFd or LockHoldingProcess. The descriptor closes, or the
    // helper exits, only when the Obstacle is destroyed at the end of the test.
    std::shared_ptr<void> keepAlive = nullptr; // whatever must stay in place while the writer runs
};

struct OpenFailureCase
{
    std::string label;
    // Builds the obstacle inside the test's own temporary folder and returns the name the writer
    // is given.
    std::function<Obstacle(const TemporaryDirectory&)> prepare;
};

void PrintTo(const OpenFailureCase& c, std::ostream* out)
{
    *out << c.label;
}

// Known content that the snapshot later proves is unchanged.
std::string ExistingFile(const TemporaryDirectory& dir)
{
    const std::string path = dir / "in-use.txt";
    WriteWholeFile(path, "old content that must stay\n");
    return path;
}

class OpenFailure : public WriterTest, public ::testing::WithParamInterface<OpenFailureCase>
{
};

TEST_P(OpenFailure, ShowsFileCannotOpenOnceAndTouchesNothing)
{
    // Prepared before the snapshot and the descriptor count, so the obstacle's own files and
    // descriptors are part of the state that must not change.
    const Obstacle obstacle = GetParam().prepare(dir);
    const auto before = Snapshot(dir.Path());
    const std::size_t descriptorsBefore = OpenDescriptorCount();

    EXPECT_EQ(WriteMapTemplate(WritingTo(obstacle.fileName), messages), WriteStatus::OpenFailed);

    // Exactly one message, with its text, OK button and 0 as the last value, so a second message
    // or any other wording fails.
    EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{{"File cannot Open!", kMbOk, 0}}));
    EXPECT_EQ(Snapshot(dir.Path()), before);
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OpenFailure,
    ::testing::Values(
        OpenFailureCase{"empty name", [](const TemporaryDirectory&) { return Obstacle{""}; }},
        OpenFailureCase{"name of a megabyte",
                        [](const TemporaryDirectory& d) {
                            // One path component of a million letters, far longer than the system
                            // accepts for a name.
                            return Obstacle{d / std::string(1024 * 1024, 'f')};
                        }},
        OpenFailureCase{
            "missing folder",
            [](const TemporaryDirectory& d) { return Obstacle{d / "missing/plan.txt"}; }},
        OpenFailureCase{"name of a folder",
                        [](const TemporaryDirectory& d) {
                            fs::create_directory(d.Path() / "folder");
                            // The name exists, but it is a folder.
                            return Obstacle{d / "folder"};
                        }},
        OpenFailureCase{"name ending in a slash",
                        [](const TemporaryDirectory& d) { return Obstacle{d / "plan.txt/"}; }},
        // Cut at the NUL the name would be that of the existing file.
        OpenFailureCase{"NUL inside the name",
                        [](const TemporaryDirectory& d) {
                            // The std::string carries the NUL, so a writer that passed c_str() to
                            // the system would open in-use.txt; the snapshot shows that file keeps
                            // its content.
                            return Obstacle{ExistingFile(d) + std::string(1, '\0') + ".txt"};
                        }},
        OpenFailureCase{"character device",
                        [](const TemporaryDirectory&) { return Obstacle{"/dev/full"}; }},
        // A link that leads nowhere is not a new name: its target is not created.
        OpenFailureCase{"dangling symbolic link",
                        [](const TemporaryDirectory& d) {
                            // The snapshot shows that missing.txt is not created through the link.
                            fs::create_symlink(d / "missing.txt", d / "plan.txt");
                            return Obstacle{d / "plan.txt"};
                        }},
        OpenFailureCase{"symbolic link to a FIFO", [](const TemporaryDirectory& d) {
                            // Followed, the link leads to a FIFO, which must be refused as a FIFO
                            // named directly is.
                            if (::mkfifo((d / "fifo").c_str(), 0666) != 0)
                                ThrowSystemError("mkfifo");
                            fs::create_symlink(d / "fifo", d / "plan.txt");
                            return Obstacle{d / "plan.txt"};
                        }}));

INSTANTIATE_TEST_SUITE_P(
    SpecialFiles, OpenFailure,
    ::testing::Values(
        // Must fail at once rather than wait for a reader.
        OpenFailureCase{"FIFO without a reader",
                        [](const TemporaryDirectory& d) {
                            const std::string path = d / "fifo";
                            // Throws with mkfifo's errno, so a folder that cannot hold a FIFO
                            // fails the setup rather than the writer.
                            if (::mkfifo(path.c_str(), 0666) != 0)
                                ThrowSystemError("mkfifo");
                            return Obstacle{path};
                        }},
        // Opening would succeed here, so this shows that only a regular file is written.
        OpenFailureCase{"FIFO with a reader",
                        [](const TemporaryDirectory& d) {
                            const std::string path = d / "fifo";
                            if (::mkfifo(path.c_str(), 0666) != 0)
                                ThrowSystemError("mkfifo");
                            // O_NONBLOCK lets this read end open without waiting for a writer;
                            // keepAlive holds it open while the writer runs.
                            return Obstacle{
                                path, std::make_shared<ScopedFd>(
                                          ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))};
                        }},
        OpenFailureCase{"unix socket", [](const TemporaryDirectory& d) {
                            // The socket's descriptor is kept alive, so the socket stays bound and
                            // listening while the writer tries the name.
                            const std::string path = d / "socket";
                            auto socketFd = std::make_shared<ScopedFd>(
                                ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
                            sockaddr_un address = {};
                            address.sun_family = AF_UNIX;
                            // sun_path must hold the path and its terminating NUL, which the
                            // memcpy below copies with it.
                            if (path.size() >= sizeof address.sun_path)
                                throw std::runtime_error("socket path too long: " + path);
                            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
                            // A failed bind or listen is reported under "bind" in both cases.
                            if (::bind(socketFd->Get(), reinterpret_cast<sockaddr*>(&address),
                                       sizeof address) != 0 ||
                                ::listen(socketFd->Get(), 1) != 0)
                                ThrowSystemError("bind");
                            return Obstacle{path, socketFd};
                        }}));

INSTANTIATE_TEST_SUITE_P(
    FilesInUse, OpenFailure,
    ::testing::Values(
        // Refused even for the superuser, who could otherwise write it.
        OpenFailureCase{"read-only file",
                        [](const TemporaryDirectory& d) {
                            const std::string path = ExistingFile(d);
                            // Mode 0444 gives no write permission to anyone.
                            fs::permissions(path, fs::perms(0444));
                            return Obstacle{path};
                        }},
        // flock locks conflict between separate open() calls even within one process.
        OpenFailureCase{"flock held through another open file",
                        [](const TemporaryDirectory& d) {
                            const std::string path = ExistingFile(d);
                            // The holding descriptor is opened read-only; flock does not need
                            // write access.
                            auto holder = std::make_shared<ScopedFd>(
                                ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
                            if (::flock(holder->Get(), LOCK_EX | LOCK_NB) != 0)
                                ThrowSystemError("flock");
                            return Obstacle{path, holder};
                        }},
        OpenFailureCase{"flock held by another process",
                        [](const TemporaryDirectory& d) {
                            const std::string path = ExistingFile(d);
                            // A second process takes the exclusive flock lock and keeps it until
                            // keepAlive is dropped.
                            return Obstacle{path,
                                            std::make_shared<LockHoldingProcess>(
                                                path, LockHoldingProcess::Lock::FlockExclusive)};
                        }},
        // fcntl locks never conflict within one process, so these need a second one.
        OpenFailureCase{"fcntl write lock held by another process",
                        [](const TemporaryDirectory& d) {
                            // A write lock on the whole file.
                            const std::string path = ExistingFile(d);
                            return Obstacle{
                                path, std::make_shared<LockHoldingProcess>(
                                          path, LockHoldingProcess::Lock::FcntlWriteWholeFile)};
                        }},
        OpenFailureCase{"fcntl read lock on a few bytes held by another process",
                        [](const TemporaryDirectory& d) {
                            // A shared lock on three bytes.
                            const std::string path = ExistingFile(d);
                            return Obstacle{
                                path, std::make_shared<LockHoldingProcess>(
                                          path, LockHoldingProcess::Lock::FcntlReadSomeBytes)};
                        }},
        // No lock at all: a log another program appends to, a file it reads. The write lease
        // finds them where the locks cannot.
        OpenFailureCase{"open for appending in another process, unlocked",
                        [](const TemporaryDirectory& d) {
                            // The helper keeps the file open for appending and takes no lock.
                            const std::string path = ExistingFile(d);
                            return Obstacle{
                                path, std::make_shared<LockHoldingProcess>(
                                          path, LockHoldingProcess::Lock::NoneOpenForAppending)};
                        }},
        OpenFailureCase{"open read-only in another process, unlocked",
                        [](const TemporaryDirectory& d) {
                            // The helper keeps the file open for reading and takes no lock.
                            const std::string path = ExistingFile(d);
                            return Obstacle{path,
                                            std::make_shared<LockHoldingProcess>(
                                                path, LockHoldingProcess::Lock::NoneOpenReadOnly)};
                        }},
        // Another name for the same file is the same file.
        OpenFailureCase{
            "open through a hard link in another process", [](const TemporaryDirectory& d) {
                // The helper opens link.txt while the writer is given in-use.txt; both names lead
                // to one inode.
                const std::string path = ExistingFile(d);
                const std::string link = d / "link.txt";
                fs::create_hard_link(path, link);
                return Obstacle{path, std::make_shared<LockHoldingProcess>(
                                          link, LockHoldingProcess::Lock::NoneOpenReadOnly)};
            }}));

// A pseudo-terminal's device: refused before it is opened, so the terminal sees nothing of the
// run (no output, no hang-up, no new controlling terminal).
TEST_F(WriterTest, PseudoTerminalIsRefusedUntouched)
{
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal, and
    // O_NONBLOCK makes the read below return at once.
    const ScopedFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    // grantpt and unlockpt make the terminal's other side openable, so a writer that opened it
    // would have been able to.
    ASSERT_EQ(::grantpt(master.Get()), 0);
    ASSERT_EQ(::unlockpt(master.Get()), 0);
    // ptsname gives the path of that other side, the device the writer is told to write to.
    const std::string device = ::ptsname(master.Get());

    EXPECT_EQ(WriteMapTemplate(WritingTo(device), messages), WriteStatus::OpenFailed);

    EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{{"File cannot Open!", kMbOk, 0}}));
    char received = 0;
    // With no data pending the read fails with EAGAIN; written data would be read, and a hang-up
    // would give another error.
    EXPECT_EQ(::read(master.Get(), &received, 1), -1);
    EXPECT_EQ(errno, EAGAIN) << "the terminal received data or was hung up";
}

// The kernel's interfaces look like files but are not: /proc/self/comm would rename this very
// process.
TEST_F(WriterTest, ProcFileIsRefusedAndTheProcessKeepsItsName)
{
    // Read first, so a change made by a write to comm would show in the comparison below.
    const std::string nameBefore = ReadWholeFile("/proc/self/comm");

    EXPECT_EQ(WriteMapTemplate(WritingTo("/proc/self/comm"), messages), WriteStatus::OpenFailed);

    EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{{"File cannot Open!", kMbOk, 0}}));
    EXPECT_EQ(ReadWholeFile("/proc/self/comm"), nameBefore);
}

// Runs a check in a child process as an ordinary user, so that missing write permission on a
// folder means something even when the tests run as the superuser. Returns the child's exit
// status.
int RunUnprivileged(const std::function<int()>& check)
{
    // The check runs in a forked child, so dropping privileges does not affect the test process.
    const pid_t pid = ::fork();
    if (pid < 0)
        ThrowSystemError("fork");
    if (pid == 0) {
        // The user and group ID 65534 used for an ordinary user.
        constexpr uid_t kNobody = 65534;
        // Supplementary groups and the group are dropped before the user, because once the user is
        // no longer root the other two calls would be refused; any failure exits with 126.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(126);
        ::_exit(check());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        ThrowSystemError("waitpid");
    // A child ended by a signal gives 128 plus the signal number, as shells report it, so a crash
    // cannot look like 0 or 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(WriterTest, FolderWithoutWritePermissionIsRefused)
{
    // An exit status the check uses only to say the folder cannot be reached, which turns the test
    // into a skip.
    constexpr int kCannotReachFolder = 77;
    const fs::path locked = dir.Path() / "locked";
    fs::create_directory(locked);
    // The temporary folder is opened to all for search, so the ordinary user can reach locked.
    fs::permissions(dir.Path(), fs::perms(0755));
    // Mode 0555: anyone can list and enter locked, but no one can create a file in it.
    fs::permissions(locked, fs::perms(0555));
    const auto before = Snapshot(dir.Path());

    const int result = RunUnprivileged([&] {
        // Runs as the ordinary user: if a folder above cannot be searched, the test says nothing
        // of the writer.
        if (::access(locked.c_str(), X_OK) != 0)
            return kCannotReachFolder;
        // The child has its own routine; the parent learns the outcome only from the exit status.
        FakeMessageRoutine childMessages;
        const WriteStatus status =
            WriteMapTemplate(WritingTo((locked / "plan.txt").string()), childMessages);
        const bool reported =
            childMessages.shown == std::vector<ShownMessage>{{"File cannot Open!", kMbOk, 0}};
        // Passes only if the write was refused and the single open-failure message was shown.
        return status == WriteStatus::OpenFailed && reported ? 0 : 1;
    });

    if (result == kCannotReachFolder)
        GTEST_SKIP() << "the temporary folder is out of reach of an ordinary user";
    EXPECT_EQ(result, 0) << "126: could not become an ordinary user; 1: the write was not refused";
    // Checked in the parent: nothing appeared in or under the folder.
    EXPECT_EQ(Snapshot(dir.Path()), before);
}

// ---------------------------------------------------------------------------------------
// Failures after the open

// Lowers the file-size limit of this process and puts the old one back.
class ScopedFileSizeLimit final
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        // Only the soft limit is lowered and the hard limit is kept, so the old limit can be set
        // back without privilege.
        if (::getrlimit(RLIMIT_FSIZE, &m_previous) != 0)
            ThrowSystemError("getrlimit");
        rlimit lowered = m_previous;
        lowered.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0)
            ThrowSystemError("setrlimit");
    }
    // Puts both the soft and the hard limit back as getrlimit reported them.
    ~ScopedFileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_previous); }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit m_previous = {};
};

// A limit below the new content's length is known before the first byte is written: an old
// file keeps its content byte for byte, whatever the limit, and a new one stays empty.
struct LimitCase
{
    // Each limit below is under the content's length; 47 and 1007 are one byte short of the
    // 48-byte header and the 1008-byte default file.
    rlim_t limit;
    std::string old; // the file's content before, empty for a new file
};

void PrintTo(const LimitCase& c, std::ostream* out)
{
    *out << c.limit << " bytes, " << (c.old.empty() ? "new file" : "old file");
}

class FileSizeLimit : public WriterTest, public ::testing::WithParamInterface<LimitCase>
{
};

TEST_P(FileSizeLimit, IsMetBeforeTheFileChangesAndSaysWhy)
{
    // A limit of 0 leaves no room for even one byte.
    const rlim_t limit = GetParam().limit;
    const std::string path = dir / "plan.txt";
    if (!GetParam().old.empty())
        WriteWholeFile(path, GetParam().old);
    // Sets up the signal handling the program runs with. By default SIGXFSZ ends a process that
    // writes past its file-size limit, and its disposition is recorded next, so the test can show
    // the writer leaves it as it found it.
    platform::IgnoreSignalsOfFailedWrites(); // as the program does at start
    struct sigaction dispositionBefore = {};
    ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &dispositionBefore), 0);

    // Starts as Written, so the test passes only if the write returns the failure.
    WriteStatus status = WriteStatus::Written;
    {
        // Nothing else may write to a file while the limit is low: the test's own output
        // could be a file.
        ScopedFileSizeLimit lowLimit(limit);
        status = WriteMapTemplate(WritingTo(path), messages);
    }

    EXPECT_EQ(status, WriteStatus::WriteFailed);
    EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{
                                  {"File cannot Write!\nThe file is too large.", kMbOk, 0}}));
    // A new file must read as empty; an old one, whether shorter or longer than the limit, must
    // read as before.
    EXPECT_EQ(ReadWholeFile(path), GetParam().old);
    struct sigaction dispositionAfter = {};
    ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &dispositionAfter), 0);
    EXPECT_EQ(dispositionAfter.sa_handler, dispositionBefore.sa_handler)
        << "the writer must leave the file-size signal's disposition alone";
}

// Limit 1000 with 10 old bytes: the old file is under the limit but the new content is not, so the
// write is still refused before it starts.
INSTANTIATE_TEST_SUITE_P(Bytes, FileSizeLimit,
                         ::testing::Values(LimitCase{0, ""}, LimitCase{47, ""}, LimitCase{1000, ""},
                                           LimitCase{1007, ""},
                                           LimitCase{0, std::string(2000, 'z')},
                                           LimitCase{1000, std::string(10, 'z')},
                                           LimitCase{1000, std::string(2000, 'z')}));

struct FailureMessageCase
{
    // The status, the error kind with its system text, and for the last case a third value that
    // asks for the extra line about the old content.
    WriteResult result;
    std::string message;
};

void PrintTo(const FailureMessageCase& c, std::ostream* out)
{
    *out << '"' << c.message << '"';
}

class FailureMessage : public ::testing::TestWithParam<FailureMessageCase>
{
};

TEST_P(FailureMessage, NamesTheReasonOnASecondLine)
{
    // WriteFailureMessage builds the text from the result alone, without any file or routine.
    EXPECT_EQ(WriteFailureMessage(GetParam().result), GetParam().message);
}

using platform::FileError;

INSTANTIATE_TEST_SUITE_P(
    Reasons, FailureMessage,
    ::testing::Values(
        FailureMessageCase{{WriteStatus::Written, {}}, ""},
        FailureMessageCase{{WriteStatus::OpenFailed, {FileError::OpenFailed, "Is a directory"}},
                           "File cannot Open!"},
        FailureMessageCase{{WriteStatus::WriteFailed, {FileError::DiskFull, "x"}},
                           "File cannot Write!\nThe disk is full."},
        FailureMessageCase{{WriteStatus::WriteFailed, {FileError::QuotaExceeded, "x"}},
                           "File cannot Write!\nThe disk quota is exceeded."},
        FailureMessageCase{{WriteStatus::WriteFailed, {FileError::FileTooLarge, "x"}},
                           "File cannot Write!\nThe file is too large."},
        FailureMessageCase{{WriteStatus::WriteFailed, {FileError::IoError, "x"}},
                           "File cannot Write!\nAn input/output error occurred."},
        FailureMessageCase{{WriteStatus::WriteFailed, {FileError::Other, "Stale file handle"}},
                           "File cannot Write!\nStale file handle"},
        FailureMessageCase{{WriteStatus::WriteFailed, {FileError::Other, ""}},
                           "File cannot Write!"},
        FailureMessageCase{{WriteStatus::WriteFailed, {FileError::IoError, "x"}, true},
                           "File cannot Write!\nAn input/output error occurred.\n"
                           "The old content could not be put back."}));

} // namespace
} // namespace tovel
