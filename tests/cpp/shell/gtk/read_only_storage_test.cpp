/*
 * Checks what happens to local storage when the data folder cannot be written. check_writable()
 * tells whether a folder takes files, and copy_data_folder() makes a private copy under a runtime
 * folder, owned by an OwnedFolder that deletes it at the end of its life. The tests build real
 * trees in temporary folders, spoil them in various ways and compare the copy with its source.
 * Making a copy also sweeps those left by ended processes, which it recognises by the process
 * number in the folder name.
 */
#include "read_only_storage.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "test_support.hpp"

namespace shell::gtk {
namespace {
namespace fs = std::filesystem;

OwnedFolder temp_folder() {
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable string.
    std::string pattern = (fs::temp_directory_path() / "solvane-storage-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return OwnedFolder(fs::path(pattern));
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Lists files and folders at every depth, relative to `dir`, so that two trees can be compared.
// Links to folders are listed but not followed, and a missing `dir` throws.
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
        // Equal names mean that no probe file stayed behind; for the missing folder, listing it at
        // all shows that the check created it.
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
        // The path in the message tells the user which folder to mend.
        EXPECT_NE(checked.error().find(dir.string()), std::string::npos) << checked.error();
    }
}

TEST(ReadOnlyStorage, TheCopyHoldsLocalStorageAndGoesWithItsOwner) {
    const OwnedFolder root = temp_folder();
    const fs::path data = root.path() / "data";
    // The explicit length of 9 keeps the zero byte and the "db" after it; without it the string
    // would end at "SQLite".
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
        // The write-ahead log and the salt must come along too: SQLite may hold recent changes
        // only in the -wal file.
        EXPECT_EQ(names_in(copied), names_in(data));
        for (const char* file : {"localstorage/app_localhost_0.localstorage",
                                 "localstorage/app_localhost_0.localstorage-wal", "storage/salt"}) {
            EXPECT_EQ(solvane::testing::read_file(copied / file), solvane::testing::read_file(data / file)) << file;
        }
        // Only the user may look into it.
        EXPECT_EQ(fs::status(copied).permissions() & fs::perms::all, fs::perms::owner_all);
        // Ownership moves to an object that ends with this block, and the moved-from `copy` must
        // not delete the folder early.
        OwnedFolder moved = std::move(*copy);
        EXPECT_TRUE(fs::exists(copied));
    }
    EXPECT_FALSE(fs::exists(copied));
    EXPECT_TRUE(fs::exists(data / "storage" / "salt")) << "the original is left alone";
}

TEST(ReadOnlyStorage, NoDataFolderGivesAnEmptyCopy) {
    const OwnedFolder root = temp_folder();
    // A missing data folder is no error, since a first run has nothing to copy.
    auto copy = copy_data_folder(root.path() / "missing", root.path(), "app");
    ASSERT_TRUE(copy.has_value()) << copy.error();
    EXPECT_TRUE(fs::is_directory(copy->path()));
    EXPECT_TRUE(fs::is_empty(copy->path()));
}

TEST(ReadOnlyStorage, HostileDataFoldersCopyOnlyLocalStoragesRegularFiles) {
    // Each case spoils a data folder that also holds a real database; the
    // copy either holds the database (and nothing from outside local
    // storage) or fails with a reason, never hangs on a FIFO or fills the
    // runtime folder.
    struct Case {
        const char* name;
        // Runs after the real database is written and before the copy; `elsewhere` lies beside the
        // data folder and stands for content that must not be drawn in.
        std::function<void(const fs::path& data, const fs::path& elsewhere)> spoil;
        bool copies;
    };
    const Case cases[] = {
        {"a FIFO in local storage",
         [](const fs::path& data, const fs::path&) {
             ASSERT_EQ(::mkfifo((data / "localstorage/pipe").c_str(), 0600), 0);
         },
         true},
        {"a dangling link in local storage",
         [](const fs::path& data, const fs::path&) {
             fs::create_symlink("/nonexistent/x", data / "localstorage/gone");
         },
         true},
        {"a link to a large folder",
         [](const fs::path& data, const fs::path& elsewhere) {
             // The folder is linked both inside local storage and in place of `storage`, so both
             // places are tried.
             write(elsewhere / "big" / "file", std::string(1 << 20, 'x'));
             fs::create_directory_symlink(elsewhere / "big", data / "localstorage" / "big");
             fs::create_directory_symlink(elsewhere / "big", data / "storage");
         },
         true},
        {"a link to a file outside",
         [](const fs::path& data, const fs::path& elsewhere) {
             write(elsewhere / "secret", "secret");
             fs::create_symlink(elsewhere / "secret", data / "localstorage" / "app_other_0.localstorage");
         },
         true},
        {"20 MB of other data beside local storage",
         [](const fs::path& data, const fs::path&) {
             // 20 << 20 is 20 MiB. It lies outside local storage, so it must be absent from the
             // copy.
             write(data / "WebKitCache" / "blob", std::string(20 << 20, 'c'));
         },
         true},
        {"20 MB in local storage itself",
         [](const fs::path& data, const fs::path&) {
             write(data / "localstorage" / "app_large_0.localstorage", std::string(20 << 20, 'd'));
         },
         true},
        {"more than the cap in local storage",
         [](const fs::path& data, const fs::path&) {
             // One byte over the cap in a single file, so the copy must fail rather than leave the
             // file out.
             write(data / "localstorage" / "huge.localstorage", std::string(kMaxStorageCopyBytes + 1, 'h'));
         },
         false},
        {"local storage is a link out of the data folder",
         [](const fs::path& data, const fs::path& elsewhere) {
             // The database moves out with its folder, so reaching it would mean following the
             // link.
             fs::rename(data / "localstorage", elsewhere / "moved");
             fs::create_directory_symlink(elsewhere / "moved", data / "localstorage");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case keeps one spoiled tree from affecting the next.
        const OwnedFolder root = temp_folder();
        const fs::path data = root.path() / "data", elsewhere = root.path() / "elsewhere";
        write(data / "localstorage" / "app_localhost_0.localstorage", "db");
        fs::create_directories(elsewhere);
        c.spoil(data, elsewhere);
        auto copy = copy_data_folder(data, root.path() / "runtime", "app");
        ASSERT_EQ(copy.has_value(), c.copies) << (copy ? copy->path().string() : copy.error());
        if (!copy) {
            EXPECT_NE(copy.error().find("MiB"), std::string::npos) << copy.error();
            // The runtime folder must exist, as the iterator throws otherwise, but a partly made
            // copy must be gone from it.
            EXPECT_EQ(std::distance(fs::directory_iterator(root.path() / "runtime"), fs::directory_iterator{}), 0)
                << "a failed copy leaves nothing behind";
            continue;
        }
        std::uintmax_t bytes = 0;
        for (const auto& entry : fs::recursive_directory_iterator(copy->path())) {
            const auto relative = fs::relative(entry.path(), copy->path()).string();
            // is_symlink looks at the entry itself, while the type checks below follow links and
            // would pass a link to a regular file.
            EXPECT_FALSE(entry.is_symlink()) << relative;
            EXPECT_TRUE(entry.is_directory() || entry.is_regular_file()) << relative;
            EXPECT_TRUE(relative.starts_with("localstorage") || relative.starts_with("storage")) << relative;
            EXPECT_EQ(relative.find("big"), std::string::npos) << relative;
            if (entry.is_regular_file()) {
                bytes += entry.file_size();
                // Compares contents because a followed link would arrive as a regular file under
                // an ordinary name.
                EXPECT_NE(solvane::testing::read_file(entry.path()), "secret") << relative;
            }
        }
        EXPECT_LE(bytes, kMaxStorageCopyBytes);
        const bool linked_away = std::string_view(c.name).find("link out of") != std::string_view::npos;
        // The database is expected in each successful copy except where local storage itself was a
        // link; there the copy succeeds without it.
        EXPECT_EQ(fs::exists(copy->path() / "localstorage" / "app_localhost_0.localstorage"), !linked_away);
    }
}

TEST(ReadOnlyStorage, CopiesLeftByEndedRunsAreSweptAndLiveOnesKept) {
    const OwnedFolder root = temp_folder();
    const fs::path runtime = root.path() / "runtime";
    // A process that has ended: its number is free (or someone else's, which
    // would only keep its copy).
    pid_t ended = ::fork();
    // _exit ends the child without running the test program's exit handlers or flushing its copied
    // output buffers.
    if (ended == 0) ::_exit(0);
    // The child has to be reaped before the sweep: until then its number stays in use and it could
    // pass for a running process.
    int status = 0;
    ::waitpid(ended, &status, 0);
    const fs::path stale = runtime / ("app-storage-" + std::to_string(ended) + "-abc123");
    // The parent of the test process is still running and is not the process making the copy, so
    // it stands for another live run.
    const fs::path live = runtime / ("app-storage-" + std::to_string(::getppid()) + "-def456");
    // The folder belongs to another app name, so the sweep must leave it alone whatever its
    // number.
    const fs::path other = runtime / "other-storage-1-xyz";
    for (const auto& dir : {stale, live, other}) write(dir / "localstorage" / "db", "x");
    // The sweep happens as part of making a copy; a missing source is enough to set it off.
    auto copy = copy_data_folder(root.path() / "none", runtime, "app");
    ASSERT_TRUE(copy.has_value()) << copy.error();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(other));
    // The copy carries the number of its own process, which a later run needs to tell whether it
    // is still in use.
    EXPECT_TRUE(copy->path().filename().string().starts_with("app-storage-" + std::to_string(::getpid()) + "-"));
}

}  // namespace
}  // namespace shell::gtk
