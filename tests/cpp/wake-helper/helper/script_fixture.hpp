// install.sh and uninstall.sh copied beside a fake helper program and run
// under a temporary root, with fake system tools first on PATH.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/commands/process.hpp"
#include "test_support.hpp"

namespace solvane::testing {

using Args = std::vector<std::string>;

class ScriptsTest : public ::testing::Test {
protected:
    ScriptsTest() {
        fs::create_directories(fakes);
        fs::create_directories(recorded);
        for (const char* file : {"common.sh", "data_folder.sh", "install.sh", "uninstall.sh",
                                 "app.solvane.wakehelper.plist", "app.solvane.wakehelper.service"})
            fs::copy_file(fs::path(SOLVANE_HELPERS_SOURCE_DIR) / file, helpers / file);
        write_file(helpers / "SolvaneWakeHelper", "#!/bin/sh\n");
        write_recording_tool(fakes, "systemctl", recorded);
    }

    commands::Finished script(const char* name, const Args& args) {
        Args argv{(helpers / name).string()};
        argv.insert(argv.end(), args.begin(), args.end());
        auto done = commands::run_captured(
            "bash", argv, {{"PATH", fakes.string() + ":/usr/bin:/bin"}, {"SOLVANE_INSTALL_ROOT", root.string()}});
        if (!done) throw std::runtime_error(done.error());
        return *done;
    }
    commands::Finished install() { return script("install.sh", {helpers.string()}); }
    // A fake systemctl that records every call and then runs `then`.
    void systemctl(std::string_view then) { write_recording_tool(fakes, "systemctl", recorded, then); }
    fs::path at(std::string_view absolute) const { return root / fs::path(absolute).relative_path(); }

    TempDir tmp{"solvane-scripts"};
    fs::path helpers = [this] {
        fs::create_directories(tmp / "app dir/helpers");
        return tmp / "app dir/helpers";
    }();
    fs::path root = tmp / "root";
    fs::path fakes = tmp / "fakes";
    fs::path recorded = tmp / "records";
    fs::path data = at("/Users/Shared/Solvane");
};

// What a folder's owner and mode are, the entry itself (a link not followed).
struct Entry {
    mode_t mode = 0;  // type and permission bits
    uid_t uid = 0;
    gid_t gid = 0;
    ino_t ino = 0;
    bool operator==(const Entry&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Entry& e) {
        return out << "mode " << std::oct << e.mode << std::dec << ", owner " << e.uid << ":" << e.gid << ", inode "
                   << e.ino;
    }
};

inline Entry entry_of(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return {};
    return {st.st_mode, st.st_uid, st.st_gid, st.st_ino};
}

// Root's data folder, closed to others, holding root's schedules folder,
// which every account may write into but none may list.
inline bool is_root_data_folder(const fs::path& p) {
    const Entry e = entry_of(p);
    const Entry s = entry_of(p / "schedules");
    return S_ISDIR(e.mode) && (e.mode & 07777) == 0755 && e.uid == ::geteuid() && S_ISDIR(s.mode) &&
           (s.mode & 07777) == 01733 && s.uid == ::geteuid();
}

}  // namespace solvane::testing
