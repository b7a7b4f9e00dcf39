// Replacing a file in a folder others write to: the new file takes only
// permission bits, whatever set-id or sticky bits the old one (or the
// caller) had.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "wake/files.hpp"

namespace solvane::testing {
namespace {

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

TEST(ReplaceFile, TakesPermissionBitsOnly) {
    TempDir tmp{"solvane-replace"};
    struct Case {
        mode_t old_mode;
        std::optional<mode_t> asked;
        mode_t result;
    };
    const Case cases[] = {
        {0640, std::nullopt, 0640},  {06777, std::nullopt, 0777}, {01644, std::nullopt, 0644},
        {04755, std::nullopt, 0755}, {02700, std::nullopt, 0700}, {0644, 06777, 0777},
        {06777, 0600, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.old_mode) + " " + std::to_string(c.asked.value_or(0)));
        write_file(tmp / "f", "old");
        ASSERT_EQ(::chmod((tmp / "f").c_str(), c.old_mode), 0);
        ASSERT_EQ(mode_of(tmp / "f"), c.old_mode);
        ASSERT_TRUE(wake::replace_file(tmp.path(), "f", "new", c.asked));
        EXPECT_EQ(read_file(tmp / "f"), "new");
        EXPECT_EQ(mode_of(tmp / "f"), c.result);
    }
}

}  // namespace
}  // namespace solvane::testing
