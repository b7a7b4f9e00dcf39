#include "fake_surroundings.hpp"

#include <array>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include <sys/stat.h>

#include "wake/folder_layout.hpp"

namespace solvane::fuzzing {

namespace fs = std::filesystem;

namespace {

// Zones with the awkward cases: a half-hour shift, a change at midnight, a
// 45-minute offset, both hemispheres.
constexpr std::array<const char*, 7> kZones{
    "UTC0",          "Europe/Berlin", "America/New_York", "America/Sao_Paulo", "Australia/Lord_Howe", "Pacific/Chatham",
    "Asia/Kathmandu"};

fs::path make_private_folder() {
    std::string pattern = (fs::temp_directory_path() / "solvane-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    return pattern;
}

void write(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Nothing, a file of the input's bytes, or a folder where the file belongs.
void plant(FuzzedDataProvider& input, const fs::path& file) {
    switch (input.ConsumeIntegralInRange(0, 2)) {
        case 1: write(file, input.ConsumeRandomLengthString(4096)); break;
        case 2: fs::create_directories(file); break;
        default: break;
    }
}

constexpr std::string_view kDecoyText = "not to be written through a link\n";

// What another account could leave at a path in the shared folder: nothing,
// a file of the input's bytes with any mode (set-id and sticky bits too), a
// folder, a link to the decoy (its folder when `path` is a folder's), or a
// FIFO that blocks whoever opens it to read.
void plant_hostile(FuzzedDataProvider& input, const fs::path& path, const fs::path& decoy, bool folder) {
    fs::create_directories(path.parent_path());
    switch (input.ConsumeIntegralInRange(0, 4)) {
        case 1:
            write(path, input.ConsumeRandomLengthString(4096));
            ::chmod(path.c_str(), input.ConsumeIntegralInRange<mode_t>(0, 07777));
            break;
        case 2: fs::create_directories(path); break;
        case 3: fs::create_symlink(folder ? decoy : decoy / "file", path); break;
        case 4: ::mkfifo(path.c_str(), 0666); break;
        default: break;
    }
}

std::expected<commands::Finished, std::string> tool_answer(FuzzedDataProvider& input) {
    if (input.ConsumeIntegralInRange(0, 7) == 7) return std::unexpected(std::string("No such file or directory"));
    commands::Finished finished;
    const int code = input.ConsumeIntegralInRange(0, 256);
    finished.exit_code = code == 256 ? -1 : code;  // -1: ended by a signal
    finished.succeeded = code == 0;
    finished.out = input.ConsumeRandomLengthString(512);
    finished.err = input.ConsumeRandomLengthString(512);
    return finished;
}

}  // namespace

FakeSurroundings::FakeSurroundings() : base_(make_private_folder()), root_(base_ / "root"), decoy_(base_ / "decoy") {
    context_.root = root_;
    context_.resource_dir = [this]() -> std::expected<fs::path, std::string> {
        if (!resources_found_) return std::unexpected(std::string("cannot read the executable's path"));
        return base_ / "resources";
    };
    // An empty search path: were a program started for real after all, it
    // would not be found.
    context_.child_env["PATH"] = (base_ / "no-programs").string();
    context_.now = [this] { return now_; };
    context_.start_program = [this](const std::string& program, const std::vector<std::string>& args,
                                    const commands::Environment&) -> std::expected<commands::Started, std::string> {
        started_.push_back({program});
        started_.back().insert(started_.back().end(), args.begin(), args.end());
        if (start_failure_) return std::unexpected(*start_failure_);
        return {};
    };
    context_.run_program = [this](const std::string& program, const std::vector<std::string>& args,
                                  const commands::Environment&) -> std::expected<commands::Finished, std::string> {
        started_.push_back({program});
        started_.back().insert(started_.back().end(), args.begin(), args.end());
        if (program == "launchctl") return launchctl_;
        if (program == "osascript") return osascript_;
        return std::unexpected(std::string("No such file or directory"));
    };
}

bool FakeSurroundings::decoy_intact() const {
    std::error_code ec;
    fs::directory_iterator entries(decoy_, ec);
    if (ec) return false;
    int count = 0;
    for (const auto& entry : entries) {
        if (++count > 1 || entry.path().filename() != "file" || !entry.is_regular_file()) return false;
    }
    std::ifstream in(decoy_ / "file", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return count == 1 && text == kDecoyText;
}

FakeSurroundings::~FakeSurroundings() {
    std::error_code ignored;
    fs::remove_all(base_, ignored);
}

void FakeSurroundings::arrange(FuzzedDataProvider& input) {
    started_.clear();
    fs::remove_all(base_ / "root");
    fs::remove_all(base_ / "resources");
    fs::remove_all(decoy_);
    fs::create_directories(root_);
    write(decoy_ / "file", kDecoyText);

    current_installed_ = input.ConsumeBool();
    legacy_installed_ = input.ConsumeBool();
    if (current_installed_) {
        write(root_ / "usr/local/bin/SolvaneWakeHelper", "");
        write(root_ / "Library/LaunchDaemons/app.solvane.wakehelper.plist", "");
    }
    if (legacy_installed_) {
        write(root_ / "usr/local/bin/RingvaleWakeHelper", "");
        write(root_ / "Library/LaunchDaemons/app.ringvale.wakehelper.plist", "");
    }
    for (const char* folder : {"Users/Shared/Solvane", "Users/Shared/Ringvale"}) {
        plant(input, root_ / folder / "schedule.json");
        plant(input, root_ / folder / "helper.log");
    }
    // This account's own schedule and the folder of every account's, as
    // another account could have left them.
    const fs::path schedules = root_ / "Users/Shared/Solvane" / wake::kSchedulesFolder;
    plant_hostile(input, schedules, decoy_, true);
    if (fs::is_directory(fs::symlink_status(schedules))) {
        plant_hostile(input, schedules / wake::account_schedule_name(context_.uid), decoy_, false);
    }

    resources_found_ = input.ConsumeIntegralInRange(0, 7) != 7;
    if (!input.ConsumeBool()) write(base_ / "resources/helpers/install.sh", "exit 0\n");
    if (!input.ConsumeBool()) write(base_ / "resources/helpers/uninstall.sh", "exit 0\n");

    // Any moment from 1970 to 2106, to the millisecond, in one of the zones.
    now_ = std::chrono::system_clock::time_point(
        std::chrono::milliseconds(input.ConsumeIntegralInRange<std::int64_t>(0, (std::int64_t{1} << 32) * 1000)));
    ::setenv("TZ", kZones[input.ConsumeIntegralInRange<std::size_t>(0, kZones.size() - 1)], 1);
    ::tzset();

    start_failure_.reset();
    if (input.ConsumeIntegralInRange(0, 7) == 7) start_failure_ = "Resource temporarily unavailable";
    launchctl_ = tool_answer(input);
    osascript_ = tool_answer(input);
}

FakeSurroundings& surroundings() {
    static FakeSurroundings instance;
    return instance;
}

}  // namespace solvane::fuzzing
