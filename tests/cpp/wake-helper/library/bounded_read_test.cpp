// Reading from a folder anyone can write to: only regular files, never
// through a link, never blocking, never more than the bound.
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "wake/bounded_read.hpp"
#include "wake/files.hpp"

namespace solvane::testing {
namespace {

using wake::ReadResult;

// Only a read that hangs should ever use this up, so a long limit costs passing tests nothing.
constexpr std::chrono::seconds kBound{60};

// "missing", the text, or "error: ..." — one comparable word for a result.
std::string shown(const ReadResult& result) {
    // The error has to be ruled out before the optional inside is looked at, and that before the
    // text. An empty file comes out as "", which keeps it distinct from "missing".
    if (!result) return "error: " + result.error();
    if (!*result) return "missing";
    return **result;
}

class BoundedReadTest : public ::testing::Test {
protected:
    // Runs the read in a child so that a read that blocks fails the test.
    std::string bounded(const std::function<ReadResult()>& read) {
        // No answer within the limit is recorded as a failure here, and "hung" matches none of the
        // expected texts, so the caller's comparison fails as well.
        auto answer = within(kBound, [&] { return shown(read()); });
        if (!answer) {
            ADD_FAILURE() << "the read did not return within " << kBound.count() << " s";
            return "hung";
        }
        return *answer;
    }
    // Growing the empty file leaves a hole that reads as zeros and takes next to no disk space.
    // O_APPEND then puts `end` after the hole, so the final length is `size` plus the length of
    // `end`.
    void sparse(const fs::path& file, off_t size, std::string_view end) {
        write_file(file, "");
        fs::resize_file(file, static_cast<std::uintmax_t>(size));
        int fd = ::open(file.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(wake::write_all(fd, end));
        ::close(fd);
    }

    TempDir tmp{"solvane-read"};
    // Not created here: one test needs it absent at first and then puts a link in its place.
    fs::path dir = tmp / "data";
};

TEST_F(BoundedReadTest, SmallFileIsReadWholeOrRefused) {
    fs::create_directories(dir);
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::string expected;  // "missing", the content or an error's start
    };
    const Case cases[] = {
        {"plain file", [&] { write_file(dir / "f", "{\"enabled\":true}"); }, "{\"enabled\":true}"},
        {"empty file", [&] { write_file(dir / "f", ""); }, ""},
        {"exactly the bound", [&] { write_file(dir / "f", std::string(16, 'x')); }, std::string(16, 'x')},
        {"one byte over", [&] { write_file(dir / "f", std::string(17, 'x')); }, "error: f: is larger than 16 bytes"},
        {"no file", [] {}, "missing"},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo((dir / "f").c_str(), 0666), 0); }, "error: f: is not a regular file"},
        {"directory", [&] { fs::create_directory(dir / "f"); }, "error: f: is not a regular file"},
        {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", dir / "f"); }, "error: f: is a symbolic link"},
        {"link to a file",
         [&] {
             // The target is a regular file of one byte, well within the bound, so the link alone
             // is the reason for refusal.
             write_file(tmp / "elsewhere", "x");
             fs::create_symlink(tmp / "elsewhere", dir / "f");
         },
         "error: f: is a symbolic link"},
        {"4 GiB sparse", [&] { sparse(dir / "f", off_t{4} << 30, ""); }, "error: f: is larger than 16 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case plants its own "f". Removing a link this way leaves its target alone, and a
        // directory goes too.
        fs::remove_all(dir / "f");
        c.plant();
        EXPECT_EQ(bounded([&] { return wake::read_small_file(dir, "f", 16); }), c.expected);
    }
}

TEST_F(BoundedReadTest, TheFolderItselfMustBeAPlainFolder) {
    EXPECT_EQ(bounded([&] { return wake::read_small_file(dir, "f", 16); }), "missing");
    fs::create_directories(tmp / "real");
    write_file(tmp / "real" / "f", "x");
    // The linked folder holds a readable "f", so a read that followed the link would return "x"
    // instead of the error.
    fs::create_directory_symlink(tmp / "real", dir);
    EXPECT_EQ(bounded([&] { return wake::read_small_file(dir, "f", 16); }),
              "error: the data folder is not a plain folder");
    EXPECT_EQ(bounded([&] { return wake::read_tail(dir, "f", 16); }), "error: the data folder is not a plain folder");
}

TEST_F(BoundedReadTest, TailKeepsWholeLinesFromTheEnd) {
    fs::create_directories(dir);
    struct Case {
        const char* name;
        std::string content;
        std::string expected;
    };
    // The window is 8 bytes. In "abcdefg\n1234567\n" it starts right after a newline, so its line
    // is complete and must be kept. The 26 letters have no newline to cut at, so the last 8 bytes
    // stay. In the "é" case the window starts at offset 12, the character's second byte, which is
    // dropped, leaving 7 bytes.
    const Case cases[] = {
        {"shorter than the window", "a\nb\n", "a\nb\n"},
        {"exactly the window", "0123456\n", "0123456\n"},
        {"cut inside a line", "first line\nsecond\n", "second\n"},
        {"window starts a line", "abcdefg\n1234567\n", "1234567\n"},
        {"one long line", "abcdefghijklmnopqrstuvwxyz", "stuvwxyz"},
        // The window would begin inside "é" (two bytes): whole characters only.
        {"long line cut in a character",
         "aaaaaaaaaaa\xc3\xa9"
         "bcdefgh",
         "bcdefgh"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir / "log", c.content);
        EXPECT_EQ(bounded([&] { return wake::read_tail(dir, "log", 8); }), c.expected);
    }
}

TEST_F(BoundedReadTest, TailOfAHugeSparseFileReadsOnlyItsEnd) {
    fs::create_directories(dir);
    // The leading newline ends the run of zeros, so the cut-off first line is dropped and only the
    // last one remains.
    sparse(dir / "log", off_t{4} << 30, "\nlast line\n");
    EXPECT_EQ(bounded([&] { return wake::read_tail(dir, "log", 64 * 1024); }), "last line\n");
    // Opening a FIFO for reading normally waits for a writer, and there is none here.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
    EXPECT_EQ(bounded([&] { return wake::read_tail(dir, "fifo", 64); }), "error: fifo: is not a regular file");
}

}  // namespace
}  // namespace solvane::testing
