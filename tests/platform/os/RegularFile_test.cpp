#include "platform/os/RegularFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/BoundSocket.h"
#include "tests/support/BytesRead.h"
#include "tests/support/PipeSwap.h"
#include "tests/support/PipeWatch.h"

namespace
{
namespace fs = std::filesystem;
using Kiv::Platform::RegularFile;

class RegularFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() /
                  ("kiv_regular_file_" +
                   std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(folder_ / name, std::ios::binary) << text;
        return folder_ / name;
    }

    fs::path folder_;
};

// Only a regular file within the bound opens. Anything else is refused with what it is, without being
// opened (a named pipe's open would wait for a writer) or read (a sparse file of 3 GiB costs nothing).
TEST_F(RegularFileTest, OnlyARegularFileWithinTheBoundOpens)
{
    const fs::path abc = Write("abc.txt", "abc");
    Write("empty.txt", "");
    fs::create_directory(folder_ / "folder");
    fs::create_symlink("/dev/zero", folder_ / "zero.txt");
    fs::create_symlink("loop.txt", folder_ / "loop.txt");
    Write("huge.txt", "h");
    fs::resize_file(folder_ / "huge.txt", std::uintmax_t{3} << 30);
    const KivTest::BoundSocket socket(folder_ / "socket.txt");
    KivTest::PipeWatch pipe({folder_ / "pipe.txt"});
    struct Case
    {
        fs::path path;
        std::uint64_t maxBytes;
        std::string why;  // empty: opens and reads as "abc" or ""
        bool missing;
        int error;  // the system's error number
    };
    const Case cases[] = {
        {abc, 3, "", false, 0},
        {folder_ / "empty.txt", 0, "", false, 0},
        {abc, 2, "it holds 3 bytes; at most 2 are read", false, 0},
        {folder_ / "huge.txt", std::uint64_t{256} << 20,
         "it holds 3221225472 bytes; at most 268435456 are read", false, 0},
        {folder_ / "missing.txt", 100, "there is no such file", true, ENOENT},
        {abc / "inside", 100, "there is no such file", true, ENOTDIR},
        {folder_ / "folder", 100, "it is a folder, not a regular file", false, 0},
        {folder_ / "pipe.txt", 100, "it is a named pipe, not a regular file", false, 0},
        {folder_ / "socket.txt", 100, "it is a socket, not a regular file", false, 0},
        {"/dev/null", 100, "it is a character device, not a regular file", false, 0},
        {folder_ / "zero.txt", 100, "it is a character device, not a regular file", false, 0},
        {folder_ / "loop.txt", 100, std::strerror(ELOOP), false, ELOOP},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path.string() + ", at most " + std::to_string(c.maxBytes));
        const std::uint64_t readBefore = KivTest::BytesReadByProcess();
        RegularFile file;
        std::string why;
        const bool opened = file.Open(c.path, c.maxBytes, why);
        EXPECT_EQ(opened, c.why.empty());
        EXPECT_EQ(file.IsOpen(), opened);
        if (opened)
        {
            std::string text;
            ASSERT_TRUE(file.ReadAll(text, why)) << why;
            EXPECT_EQ(text, c.maxBytes == 0 ? "" : "abc");
            EXPECT_EQ(file.Size(), text.size());
        }
        else
        {
            EXPECT_EQ(why, c.why);
            EXPECT_EQ(file.Missing(), c.missing);
            EXPECT_EQ(file.SystemError(), c.error);
            EXPECT_FALSE(file.FailedAtOpen());
        }
        EXPECT_LT(KivTest::BytesReadByProcess() - readBefore, std::uint64_t{1} << 16);
    }
    pipe.Stop();
    EXPECT_EQ(pipe.Opened(0), 0u) << "the named pipe was opened";
}

// What was opened decides, not what the path showed a moment before: a file swapped for a named pipe
// between the look at its path and its open is opened without waiting for a writer, and refused.
TEST_F(RegularFileTest, AFileSwappedForANamedPipeBeforeItsOpenIsRefused)
{
    const fs::path file = Write("swapped.txt", "abc");
    KivTest::PipeSwap swap(file);
    RegularFile opened;
    std::string why;
    EXPECT_FALSE(opened.Open(file, 100, why));
    EXPECT_TRUE(swap.Swapped());
    EXPECT_EQ(why, "it is a named pipe, not a regular file");
    EXPECT_FALSE(opened.IsOpen());
}

// A file may change after it was opened: a read follows it up to the bound and refuses it beyond.
TEST_F(RegularFileTest, AFileThatGrowsAfterItsOpenIsReadUpToTheBound)
{
    const fs::path path = Write("growing.txt", "abc");
    for (const std::size_t grownTo : {std::size_t{10}, std::size_t{11}})
    {
        SCOPED_TRACE(grownTo);
        Write("growing.txt", "abc");
        RegularFile file;
        std::string why;
        ASSERT_TRUE(file.Open(path, 10, why)) << why;
        EXPECT_EQ(file.Size(), 3u);
        Write("growing.txt", std::string(grownTo, 'g'));
        std::string text = "unchanged";
        if (grownTo <= 10)
        {
            ASSERT_TRUE(file.ReadAll(text, why)) << why;
            EXPECT_EQ(text, std::string(grownTo, 'g'));
        }
        else
        {
            EXPECT_FALSE(file.ReadAll(text, why));
            EXPECT_EQ(why, "it holds more than 10 bytes; at most 10 are read");
            EXPECT_EQ(text, "");
        }
    }
}

// A library that reads the file itself is handed the opened file: it reads and seeks through it, or takes
// its descriptor over.
TEST_F(RegularFileTest, AnOpenedFileIsReadSoughtAndHandedOver)
{
    const fs::path path = Write("parts.txt", "0123456789");
    RegularFile file;
    std::string why;
    ASSERT_TRUE(file.Open(path, 100, why)) << why;
    char buffer[8] = {};
    std::size_t length = 0;
    ASSERT_TRUE(file.ReadInto(buffer, 4, length, why));
    EXPECT_EQ(std::string(buffer, length), "0123");
    EXPECT_EQ(file.Seek(-3, SEEK_END, why), 7);
    ASSERT_TRUE(file.ReadInto(buffer, sizeof(buffer), length, why));
    EXPECT_EQ(std::string(buffer, length), "789");  // the end comes before the room is full
    EXPECT_EQ(file.Seek(-1, SEEK_SET, why), -1);
    EXPECT_EQ(why, std::strerror(EINVAL));

    const int descriptor = file.Release();
    EXPECT_FALSE(file.IsOpen());
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(::lseek(descriptor, 0, SEEK_SET), 0);  // still open: its new owner closes it
    EXPECT_EQ(::close(descriptor), 0);

    // Moved, the file goes with its descriptor.
    RegularFile first;
    ASSERT_TRUE(first.Open(path, 100, why));
    RegularFile second = std::move(first);
    EXPECT_FALSE(first.IsOpen());
    std::string text;
    ASSERT_TRUE(second.ReadAll(text, why));
    EXPECT_EQ(text, "0123456789");
}
}  // namespace
