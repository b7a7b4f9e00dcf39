/*
 * Checks how the data and cache folders follow from an XDG value, a home folder and an app name,
 * all passed as arguments so that the process environment plays no part.
 */
#include "data_dir.hpp"

#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

struct XdgCase {
    const char* xdg;
    const char* home;
    const char* data;
    const char* cache;
};

// Both functions get the same `xdg`, so an absolute value gives equal paths; a null home counts as
// empty and the fallback starts at the root.
TEST(DataDir, FollowsTheXdgRules) {
    const XdgCase cases[] = {
        {"/xdg", "/home/u", "/xdg/solvane", "/xdg/solvane"},
        {nullptr, "/home/u", "/home/u/.local/share/solvane", "/home/u/.cache/solvane"},
        {"", "/home/u", "/home/u/.local/share/solvane", "/home/u/.cache/solvane"},
        // A relative value is invalid by the XDG rules and ignored.
        {"relative/dir", "/home/u", "/home/u/.local/share/solvane", "/home/u/.cache/solvane"},
        {nullptr, nullptr, "/.local/share/solvane", "/.cache/solvane"},
    };
    for (const XdgCase& c : cases) {
        EXPECT_EQ(data_directory("solvane", c.xdg, c.home), c.data) << (c.xdg ? c.xdg : "(unset)");
        EXPECT_EQ(cache_directory("solvane", c.xdg, c.home), c.cache) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(DataDir, FolderNameIsTheLowerCaseProductName) {
    EXPECT_EQ(data_folder_name("Solvane"), "solvane");
    EXPECT_EQ(data_folder_name("ShellFixture"), "shellfixture");
    // An empty folder name would make the shared base folder itself the app's folder.
    EXPECT_FALSE(data_folder_name("").empty());
}

}  // namespace
}  // namespace shell::gtk
