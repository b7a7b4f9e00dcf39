// The user's login entry: where it lies, what it says, and that a desktop
// session's own parser reads back the program it names.
#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "host/autostart.hpp"
#include "test_support.hpp"

namespace solvane::autostart {
namespace {

using solvane::testing::read_file;
using solvane::testing::TempDir;
using solvane::testing::write_file;
namespace fs = std::filesystem;

// Only the command varies between the tests; the other values are fixed and reappear in the lines
// and file names they expect.
Entry entry_for(fs::path command) {
    return Entry{"app.solvane.clock", "Solvane", "Bedside alarm clock", std::move(command)};
}

// Reads an entry as GLib's desktop-file loader does before a launch: the key
// file's string unescaping, then the field codes ("%%" is a percent sign, any
// other code would be replaced by a file or address), then the shell-style
// splitting of Exec.
struct Parsed {
    std::string exec_program;
    std::string try_exec;
    // Number of words Exec splits into; 1 means the path stayed whole and no arguments follow it.
    int exec_argc = 0;
};

// Consumes "%%" as a pair, so "100%%" gives "100%" and "%%f" gives a literal "%f". A single
// percent sign, also at the very end, is reported as a test failure and dropped.
std::string expand_field_codes(const std::string& exec) {
    std::string out;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] != '%') {
            out += exec[i];
        } else if (i + 1 < exec.size() && exec[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            ADD_FAILURE() << "a field code in Exec: " << exec;
        }
    }
    return out;
}

// Reports problems with ADD_FAILURE because the fatal ASSERT macros cannot be used in a function
// that returns a value. Text that does not load yields an empty Parsed, so the caller's
// comparisons fail as well.
Parsed parse_as_desktop(const std::string& text) {
    std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> file(g_key_file_new(), g_key_file_free);
    GError* error = nullptr;
    if (!g_key_file_load_from_data(file.get(), text.c_str(), text.size(), G_KEY_FILE_NONE, &error)) {
        ADD_FAILURE() << "not a key file: " << error->message;
        g_error_free(error);
        return {};
    }
    Parsed parsed;
    gchar* exec = g_key_file_get_string(file.get(), "Desktop Entry", "Exec", nullptr);
    // TryExec gets only the key file's unescaping. It is a plain path, not a command line, so
    // percent signs and quotes in it must not be escaped the way Exec needs.
    gchar* try_exec = g_key_file_get_string(file.get(), "Desktop Entry", "TryExec", nullptr);
    gchar** argv = nullptr;
    // The null check comes first because a std::string cannot be built from a null pointer.
    const std::string expanded = exec != nullptr ? expand_field_codes(exec) : "";
    // GLib reports an empty command line as an error, so a successful split has at least one word
    // and argv[0] exists.
    if (exec == nullptr || !g_shell_parse_argv(expanded.c_str(), &parsed.exec_argc, &argv, nullptr))
        ADD_FAILURE() << "Exec cannot be split: " << (exec ? exec : "(none)");
    else
        parsed.exec_program = argv[0];
    parsed.try_exec = try_exec != nullptr ? try_exec : "";
    // argv, exec and try_exec may still be null here; GLib's free functions accept that, so
    // success and failure share this cleanup.
    g_strfreev(argv);
    g_free(exec);
    g_free(try_exec);
    return parsed;
}

TEST(AutostartEntry, LiesInTheAutostartFolderOfTheConfigHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/xdg", "/home/u", "/xdg/autostart/app.solvane.clock.desktop"},
        {nullptr, "/home/u", "/home/u/.config/autostart/app.solvane.clock.desktop"},
        {"", "/home/u", "/home/u/.config/autostart/app.solvane.clock.desktop"},
        {"relative", "/home/u", "/home/u/.config/autostart/app.solvane.clock.desktop"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entry_file("app.solvane.clock", c.xdg, c.home), c.expected) << (c.xdg ? c.xdg : "(unset)");
}

TEST(AutostartEntry, NamesTheProgramItsIconAndTheSessionsKeys) {
    const auto text = entry_text(entry_for("/usr/bin/solvane"));
    ASSERT_TRUE(text.has_value()) << text.error();
    EXPECT_TRUE(text->starts_with("[Desktop Entry]\n"));
    // Each searched text ends in a newline, so a value with anything after it, such as an argument
    // behind the program, would not match.
    for (const char* line : {"Type=Application\n", "Name=Solvane\n", "Comment=Bedside alarm clock\n",
                             "Icon=app.solvane.clock\n", "Exec=/usr/bin/solvane\n", "TryExec=/usr/bin/solvane\n",
                             "Terminal=false\n", "X-GNOME-Autostart-enabled=true\n"})
        EXPECT_NE(text->find(line), std::string::npos) << line;
}

// Checks the round trip instead of the exact escaping. The paths hold characters special to at
// least one layer: backslashes for the key file, percent signs for field codes, and spaces,
// quotes, dollars and backticks for the shell-style splitting. "/opt/100%/solvane", for instance,
// comes back from Exec only if its percent sign was doubled, while TryExec must keep it single.
TEST(AutostartEntry, ParsersReadBackAnyInstalledPath) {
    for (const char* path :
         {"/usr/bin/solvane", "/opt/My Apps/bin/solvane", "/opt/it's/solvane", "/opt/\"quoted\"/solvane",
          "/opt/$HOME/`x`/solvane", "/opt/back\\slash/solvane", "/opt/100%/solvane", "/opt/%f %u/solvane",
          "/opt/a;b|c&d/(e)*?#~<>/solvane", "/opt/Wecker für Zuhause/solvane"}) {
        const auto text = entry_text(entry_for(path));
        ASSERT_TRUE(text.has_value()) << path << ": " << text.error();
        const Parsed parsed = parse_as_desktop(*text);
        // An unquoted "/opt/My Apps/bin/solvane" would split into two words here.
        EXPECT_EQ(parsed.exec_argc, 1) << *text;
        EXPECT_EQ(parsed.exec_program, path) << *text;
        EXPECT_EQ(parsed.try_exec, path) << *text;
    }
}

// Relative paths, control characters and bytes that are not valid UTF-8 must produce an error
// instead of an entry.
TEST(AutostartEntry, RefusesWhatNoEntryCanSayRight) {
    for (const std::string& path :
         {std::string("solvane"), std::string("bin/solvane"), std::string("/opt/line\nbreak/solvane"),
          std::string("/opt/tab\there/solvane"), std::string("/opt/\xff\xfe/solvane")}) {
        EXPECT_FALSE(entry_text(entry_for(path)).has_value()) << path;
    }
}

TEST(AutostartEntry, EnableWritesTheEntryAndDisableRemovesIt) {
    TempDir home("autostart");
    // The absolute XDG value decides the folder, so no home is needed. The config folder does not
    // exist yet, which makes enable create the whole chain.
    const fs::path file = entry_file("app.solvane.clock", (home / "config").c_str(), nullptr);
    EXPECT_FALSE(is_enabled(file));
    EXPECT_TRUE(disable(file).has_value()) << "no entry is nothing to remove";

    ASSERT_TRUE(enable(file, entry_for("/usr/bin/solvane")).has_value());  // creates config/autostart
    EXPECT_TRUE(is_enabled(file));
    EXPECT_EQ(read_file(file), *entry_text(entry_for("/usr/bin/solvane")));
    // Counts everything in the folder: the entry must be the only file there.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator{}), 1)
        << "no temporary file is left beside the entry";

    ASSERT_TRUE(enable(file, entry_for("/opt/solvane/bin/solvane")).has_value());  // replaces the old one
    EXPECT_EQ(parse_as_desktop(read_file(file)).exec_program, "/opt/solvane/bin/solvane");

    ASSERT_TRUE(disable(file).has_value());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(is_enabled(file));
}

TEST(AutostartEntry, FailuresAreReportedNotSwallowed) {
    TempDir home("autostart");
    // A plain file in the folder's place makes creating anything below it fail, even for root,
    // which missing write permissions would not.
    write_file(home / "config", "a file where the config folder should be");
    const fs::path file = entry_file("app.solvane.clock", (home / "config").c_str(), nullptr);
    const auto written = enable(file, entry_for("/usr/bin/solvane"));
    ASSERT_FALSE(written.has_value());
    // The message must name the folder, so that the user can tell where the problem lies.
    EXPECT_NE(written.error().find(file.parent_path().string()), std::string::npos) << written.error();
    EXPECT_FALSE(is_enabled(file));

    // The second kind of failure: the folder could be created, but the relative program path is
    // refused, and no entry file may appear.
    const auto refused = enable(home / "ok" / "entry.desktop", entry_for("relative/solvane"));
    ASSERT_FALSE(refused.has_value());
    EXPECT_FALSE(fs::exists(home / "ok" / "entry.desktop"));
}

TEST(AutostartEntry, LinksInsideTheHomeAreFollowedAndLinksOutOfItAreNot) {
    // Each case lays out a home with a dotfile manager's links, then switches
    // the entry on, reads it back and switches it off.
    struct Case {
        const char* name;
        std::function<void(const fs::path& home, const fs::path& outside)> lay_out;
        bool writes;        // enable succeeds and is_enabled reads it back
        const char* lands;  // where the entry's text ends up, relative to home (or "outside/...")
    };
    const Case cases[] = {
        {"plain folders", [](const fs::path&, const fs::path&) {}, true, ".config/autostart/app.desktop"},
        {"autostart folder is a link into the home",
         [](const fs::path& home, const fs::path&) {
             fs::create_directories(home / "dotfiles/autostart");
             fs::create_directories(home / ".config");
             fs::create_directory_symlink(home / "dotfiles/autostart", home / ".config/autostart");
         },
         true, "dotfiles/autostart/app.desktop"},
        {"config folder is a relative link into the home",
         [](const fs::path& home, const fs::path&) {
             fs::create_directories(home / "dotfiles/config");
             // A relative link target is resolved from the folder that holds the link, here the
             // home, so it leads to home/dotfiles/config.
             fs::create_directory_symlink("dotfiles/config", home / ".config");
         },
         true, "dotfiles/config/autostart/app.desktop"},
        {"the entry is a link into the home",
         [](const fs::path& home, const fs::path&) {
             fs::create_directories(home / "dotfiles");
             fs::create_directories(home / ".config/autostart");
             // The old entry is hidden, so it counts as off before enable, which then has to
             // replace this text through the link.
             write_file(home / "dotfiles/app.desktop", "[Desktop Entry]\nHidden=true\n");
             fs::create_symlink(home / "dotfiles/app.desktop", home / ".config/autostart/app.desktop");
         },
         true, "dotfiles/app.desktop"},
        {"autostart folder is a link out of the home",
         [](const fs::path& home, const fs::path& outside) {
             fs::create_directories(outside / "autostart");
             fs::create_directories(home / ".config");
             fs::create_directory_symlink(outside / "autostart", home / ".config/autostart");
         },
         false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case keeps one layout's links out of the next.
        TempDir base("autostart-links");
        const fs::path home = base / "home", outside = base / "outside";
        fs::create_directories(home);
        fs::create_directories(outside);
        c.lay_out(home, outside);
        // The path asked for is the same in every case; only the links along it differ.
        const fs::path file = home / ".config/autostart/app.desktop";
        // Read before enable changes anything; the successful cases must all start switched off.
        const bool was_on = is_enabled(file, home);
        const auto written = enable(file, entry_for("/usr/bin/solvane"), home);
        EXPECT_EQ(written.has_value(), c.writes) << (written ? "" : written.error());
        EXPECT_EQ(is_enabled(file, home), c.writes);
        if (c.writes) {
            EXPECT_FALSE(was_on);
            // Reading at the landing place shows that the link was followed: had it been replaced
            // by a real file or folder, the new text would not be here.
            EXPECT_EQ(read_file(home / c.lands), *entry_text(entry_for("/usr/bin/solvane")));
            ASSERT_TRUE(disable(file).has_value());
            EXPECT_FALSE(is_enabled(file, home));
            // symlink_status does not follow links, so a dangling link left at the entry's path
            // would be noticed; a plain exists(file) would miss it.
            EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        } else {
            // Only the refused layout creates this folder, and is_empty would throw if it were
            // absent.
            EXPECT_TRUE(fs::is_empty(outside / "autostart")) << "nothing is written out of the home";
        }
    }
}

// An entry counts as on unless its main group says otherwise. The cases allow spaces around "="
// and a carriage return at the line's end, ignore Hidden in another group or inside a value such
// as "Name=Hidden=true", and treat an empty file as on.
TEST(AutostartEntry, CountsAsOffWhenTheDesktopHidesOrSwitchesItOff) {
    struct Case {
        const char* text;
        bool enabled;
    } cases[] = {
        {"[Desktop Entry]\nExec=solvane\n", true},
        {"[Desktop Entry]\nExec=solvane\nHidden=true\n", false},
        {"[Desktop Entry]\nHidden = true\r\n", false},
        {"[Desktop Entry]\nHidden=false\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Entry]\nExec=solvane\n[Desktop Action quit]\nHidden=true\n", true},
        {"# comment\n[Desktop Entry]\nName=Hidden=true\n", true},
        {"", true},
    };
    TempDir dir("autostart");
    for (const Case& c : cases) {
        write_file(dir / "entry.desktop", c.text);
        // All cases share one path, so the answer has to come from the file's present text.
        EXPECT_EQ(is_enabled(dir / "entry.desktop"), c.enabled) << c.text;
    }
}

TEST(InstalledLauncher, IsTheCommandThatLinksIntoTheProgramsFolder) {
    TempDir prefix("launcher");
    const fs::path app_dir = prefix / "libexec/solvane";
    fs::create_directories(app_dir);
    fs::create_directories(prefix / "bin");
    write_file(app_dir / "solvane", "program");
    // Taken from the program's folder: two steps up from libexec/solvane is the prefix, which
    // gives prefix/bin/solvane.
    const fs::path relative = "../../bin/solvane";

    EXPECT_EQ(installed_launcher(app_dir, relative), std::nullopt) << "no command yet: a build, not an install";

    fs::create_symlink("../libexec/solvane/solvane", prefix / "bin/solvane");
    // Paths compare by their text, so the result must be free of ".." steps and name the link
    // itself, not the program it points to.
    EXPECT_EQ(installed_launcher(app_dir, relative), prefix / "bin/solvane");

    // A command of the same name that leads elsewhere is another program's.
    fs::remove(prefix / "bin/solvane");
    write_file(prefix / "elsewhere", "other");
    // The target exists, so the refusal comes from where the link leads and not from its being
    // broken.
    fs::create_symlink("../elsewhere", prefix / "bin/solvane");
    EXPECT_EQ(installed_launcher(app_dir, relative), std::nullopt);

    fs::remove(prefix / "bin/solvane");
    // A regular file in exactly the right place still does not count, because it is not a link
    // into the program's folder.
    write_file(prefix / "bin/solvane", "a copy, not the installed link");
    EXPECT_EQ(installed_launcher(app_dir, relative), std::nullopt);
}

}  // namespace
}  // namespace solvane::autostart
