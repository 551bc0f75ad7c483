// The writer on Windows: the exact bytes with CR LF, the open that shares the file with no one,
// the read-only attribute, and the names that cannot be opened.

#include "FakeMessageRoutine.h"
#include "MapTemplate.h"
#include "MessageBox.h"
#include "TestFiles.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace tovel {
namespace {

using test::FakeMessageRoutine;
using test::ReadWholeFile;
using test::ShownMessage;
using test::TemporaryDirectory;
using test::WriteWholeFile;

const ShownMessage kCannotOpen{"File cannot Open!", kMbOk, 0};

// Another program's handle on a file, closed at the end of the scope.
class OtherOpener final
{
public:
    OtherOpener(const std::string& path, DWORD access, DWORD share, DWORD disposition)
        : m_handle(CreateFileA(path.c_str(), access, share, nullptr, disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr)),
          m_error(GetLastError())
    {
    }
    ~OtherOpener()
    {
        if (IsOpen())
            CloseHandle(m_handle);
    }
    OtherOpener(const OtherOpener&) = delete;
    OtherOpener& operator=(const OtherOpener&) = delete;

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    DWORD Error() const { return m_error; }

private:
    HANDLE m_handle;
    DWORD m_error;
};

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

CMapSettings WorkedExample(const std::string& fileName)
{
    CMapSettings s;
    s.m_name = "test course";
    s.m_design = "VARNE";
    s.m_level = 3;
    s.m_limit = 3000;
    s.m_width = 3;
    s.m_height = 2;
    s.m_size = 3;
    s.m_type = 0;
    s.m_fileName = fileName;
    return s;
}

const std::string kWorkedExampleBytes =
    "map\r\ntest course\r\nVARNE\r\n3\r\n3000\r\n3\r\n2\r\n3\r\n0\r\nbbb\r\nbbb\r\n";
const std::string kOldContent = "old content that must survive\r\n";

class WindowsWriter : public ::testing::Test
{
protected:
    TemporaryDirectory folder;
    FakeMessageRoutine messages;
    const std::string path = folder / "plan.txt";
};

TEST_F(WindowsWriter, WorkedExampleGivesItsBytesWithCrLf)
{
    ASSERT_EQ(kWorkedExampleBytes.size(), 56u);
    EXPECT_EQ(WriteMapTemplate(WorkedExample(path), messages), WriteStatus::Written);
    EXPECT_EQ(ReadWholeFile(path), kWorkedExampleBytes);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(WindowsWriter, LongerExistingFileIsTruncatedInPlace)
{
    WriteWholeFile(path, std::string(5000, 'z'));
    EXPECT_EQ(WriteMapTemplate(WorkedExample(path), messages), WriteStatus::Written);
    EXPECT_EQ(ReadWholeFile(path), kWorkedExampleBytes);
}

// A shorter old file is written over from its start and grows to the new length, in place.
TEST_F(WindowsWriter, ShorterExistingFileIsWrittenOverInPlace)
{
    WriteWholeFile(path, "old");
    EXPECT_EQ(WriteMapTemplate(WorkedExample(path), messages), WriteStatus::Written);
    EXPECT_EQ(ReadWholeFile(path), kWorkedExampleBytes);
}

// A new content larger than any disk: the writer says the disk cannot take it, and the old
// file keeps its content.
TEST_F(WindowsWriter, ContentLargerThanTheDiskLeavesTheOldFileWhole)
{
    WriteWholeFile(path, kOldContent);
    CMapSettings settings = WorkedExample(path);
    settings.m_width = 2147483647;
    settings.m_height = 2147483647;

    const WriteResult result = WriteMapTemplateFile(settings);

    EXPECT_EQ(result.status, WriteStatus::WriteFailed);
    EXPECT_TRUE(result.failure.kind == platform::FileError::DiskFull ||
                result.failure.kind == platform::FileError::FileTooLarge)
        << result.failure.systemText;
    EXPECT_EQ(ReadWholeFile(path), kOldContent);
}

// A file whose attributes say it is not to be replaced: refused, and the file kept as it was.
struct KeptAttribute
{
    const char* label;
    DWORD attribute;
};

void PrintTo(const KeptAttribute& a, std::ostream* out)
{
    *out << a.label;
}

class AttributeRefused : public WindowsWriter, public ::testing::WithParamInterface<KeptAttribute>
{
};

TEST_P(AttributeRefused, AndTheFileKept)
{
    WriteWholeFile(path, kOldContent);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), GetParam().attribute));

    EXPECT_EQ(WriteMapTemplate(WorkedExample(path), messages), WriteStatus::OpenFailed);

    EXPECT_EQ(messages.shown, std::vector<ShownMessage>{kCannotOpen});
    EXPECT_EQ(ReadWholeFile(path), kOldContent);
    EXPECT_NE(GetFileAttributesA(path.c_str()) & GetParam().attribute, 0u);
}

INSTANTIATE_TEST_SUITE_P(Attributes, AttributeRefused,
                         ::testing::Values(KeptAttribute{"ReadOnly", FILE_ATTRIBUTE_READONLY},
                                           KeptAttribute{"Hidden", FILE_ATTRIBUTE_HIDDEN},
                                           KeptAttribute{"System", FILE_ATTRIBUTE_SYSTEM}),
                         [](const ::testing::TestParamInfo<KeptAttribute>& testInfo) {
                             return testInfo.param.label;
                         });

TEST_F(WindowsWriter, WhileTheWriterHoldsTheFileEveryOtherOpenIsRefused)
{
    platform::ExclusiveOutputFile writer;
    ASSERT_TRUE(writer.Open(path, 5));
    ASSERT_TRUE(writer.Write("map\r\n", 5));

    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    for (const DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE}}) {
        OtherOpener other(path, access, kShareAll, OPEN_EXISTING);
        EXPECT_FALSE(other.IsOpen()) << "access " << std::hex << access;
        EXPECT_EQ(other.Error(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    // A second writer of the same kind is refused too, and does not empty the file.
    platform::ExclusiveOutputFile second;
    EXPECT_FALSE(second.Open(path, 5));

    ASSERT_TRUE(writer.Close());
    OtherOpener afterwards(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_TRUE(afterwards.IsOpen());
    EXPECT_EQ(ReadWholeFile(path), "map\r\n");
}

// Another program holds the file open: however it shares it, the writer gets no access, says
// so, and leaves the content as it was.
struct OtherHolder
{
    const char* label;
    DWORD access;
    DWORD share;
};

void PrintTo(const OtherHolder& h, std::ostream* out)
{
    *out << h.label;
}

class HeldByAnotherProgram : public WindowsWriter, public ::testing::WithParamInterface<OtherHolder>
{
};

TEST_P(HeldByAnotherProgram, IsRefusedAndTheFileKept)
{
    WriteWholeFile(path, kOldContent);
    {
        OtherOpener holder(path, GetParam().access, GetParam().share, OPEN_EXISTING);
        ASSERT_TRUE(holder.IsOpen()) << "error " << holder.Error();

        EXPECT_EQ(WriteMapTemplate(WorkedExample(path), messages), WriteStatus::OpenFailed);
    }
    EXPECT_EQ(messages.shown, std::vector<ShownMessage>{kCannotOpen});
    EXPECT_EQ(ReadWholeFile(path), kOldContent);
}

INSTANTIATE_TEST_SUITE_P(
    SharingModes, HeldByAnotherProgram,
    ::testing::Values(OtherHolder{"ReaderSharingEverything", GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
                      OtherHolder{"ReaderSharingReading", GENERIC_READ, FILE_SHARE_READ},
                      OtherHolder{"WriterSharingEverything", GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
                      OtherHolder{"WriterSharingNothing", GENERIC_WRITE, 0}),
    [](const ::testing::TestParamInfo<OtherHolder>& testInfo) { return testInfo.param.label; });

// Names that cannot be opened: the message, and no file left behind.
struct UnopenableName
{
    const char* label;
    std::string name; // relative to the test's folder, unless it starts with "|"
};

void PrintTo(const UnopenableName& n, std::ostream* out)
{
    *out << n.label;
}

class UnopenableNames : public WindowsWriter, public ::testing::WithParamInterface<UnopenableName>
{
};

TEST_P(UnopenableNames, AreRefusedWithTheMessage)
{
    ASSERT_TRUE(CreateDirectoryA((folder / "maps").c_str(), nullptr));
    const std::string& name = GetParam().name;
    const std::string full = name.empty() ? "" : name[0] == '|' ? name.substr(1) : folder / name;

    EXPECT_EQ(WriteMapTemplate(WorkedExample(full), messages), WriteStatus::OpenFailed);

    EXPECT_EQ(messages.shown, std::vector<ShownMessage>{kCannotOpen});
    EXPECT_FALSE(Exists(folder / "missing"));
}

INSTANTIATE_TEST_SUITE_P(Names, UnopenableNames,
                         ::testing::Values(UnopenableName{"Empty", ""},
                                           UnopenableName{"AFolder", "maps"},
                                           UnopenableName{"InAMissingFolder", "missing\\plan.txt"},
                                           UnopenableName{"TheNullDevice", "|NUL"}),
                         [](const ::testing::TestParamInfo<UnopenableName>& testInfo) {
                             return testInfo.param.label;
                         });

} // namespace
} // namespace tovel
