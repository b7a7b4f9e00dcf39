#include "read_only_storage.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <set>

#include "test_support.hpp"

namespace shell::gtk {
namespace {
namespace fs = std::filesystem;

OwnedFolder temp_folder() {
    std::string pattern = (fs::temp_directory_path() / "solvane-storage-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return OwnedFolder(fs::path(pattern));
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.insert(fs::relative(entry.path(), dir).string());
    return names;
}

TEST(ReadOnlyStorage, AWritableFolderPassesAndKeepsNoProbe) {
    const OwnedFolder root = temp_folder();
    write(root.path() / "localstorage" / "app_localhost_0.localstorage", "db");
    const struct {
        fs::path dir;
        std::set<std::string> after;
    } cases[] = {
        {root.path() / "localstorage", {"app_localhost_0.localstorage"}},
        // Missing: created, as WebKit would create it.
        {root.path() / "fresh" / "localstorage", {}},
    };
    for (const auto& c : cases) {
        const auto checked = check_writable(c.dir);
        EXPECT_TRUE(checked.has_value()) << c.dir << ": " << (checked ? "" : checked.error());
        EXPECT_EQ(names_in(c.dir), c.after) << c.dir;
    }
}

TEST(ReadOnlyStorage, AFolderThatCannotTakeAFileIsReportedWithItsPath) {
    const OwnedFolder root = temp_folder();
    write(root.path() / "plain-file", "x");
    // Root ignores file modes, so these are places no one can write: below a
    // plain file, and a folder of the process file system.
    const fs::path cases[] = {root.path() / "plain-file" / "localstorage", "/proc/self"};
    for (const fs::path& dir : cases) {
        const auto checked = check_writable(dir);
        ASSERT_FALSE(checked.has_value()) << dir;
        EXPECT_NE(checked.error().find(dir.string()), std::string::npos) << checked.error();
    }
}

TEST(ReadOnlyStorage, TheCopyHoldsTheWholeDataFolderAndGoesWithItsOwner) {
    const OwnedFolder root = temp_folder();
    const fs::path data = root.path() / "data";
    write(data / "localstorage" / "app_localhost_0.localstorage", std::string("SQLite\0db", 9));
    write(data / "localstorage" / "app_localhost_0.localstorage-wal", "wal");
    write(data / "storage" / "salt", "salt");
    fs::path copied;
    {
        auto copy = copy_data_folder(data, root.path() / "runtime", "app");
        ASSERT_TRUE(copy.has_value()) << copy.error();
        copied = copy->path();
        EXPECT_EQ(copied.parent_path(), root.path() / "runtime");
        EXPECT_TRUE(copied.filename().string().starts_with("app-storage-")) << copied;
        EXPECT_EQ(names_in(copied), names_in(data));
        for (const char* file : {"localstorage/app_localhost_0.localstorage",
                                 "localstorage/app_localhost_0.localstorage-wal", "storage/salt"}) {
            EXPECT_EQ(solvane::testing::read_file(copied / file), solvane::testing::read_file(data / file)) << file;
        }
        // Only the user may look into it.
        EXPECT_EQ(fs::status(copied).permissions() & fs::perms::all, fs::perms::owner_all);
        OwnedFolder moved = std::move(*copy);
        EXPECT_TRUE(fs::exists(copied));
    }
    EXPECT_FALSE(fs::exists(copied));
    EXPECT_TRUE(fs::exists(data / "storage" / "salt")) << "the original is left alone";
}

TEST(ReadOnlyStorage, NoDataFolderGivesAnEmptyCopy) {
    const OwnedFolder root = temp_folder();
    auto copy = copy_data_folder(root.path() / "missing", root.path(), "app");
    ASSERT_TRUE(copy.has_value()) << copy.error();
    EXPECT_TRUE(fs::is_directory(copy->path()));
    EXPECT_TRUE(fs::is_empty(copy->path()));
}

}  // namespace
}  // namespace shell::gtk
