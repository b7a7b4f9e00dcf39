// SolvaneWakeHelper: runs as root and wakes the machine from suspend for the
// next alarm of any account. It follows every account's schedule in the
// data folder's schedules folder (each written by that account's app) and
// sets the RTC wake alarm a little ahead of the earliest wake to come; its
// own account of what it did goes to helper.log, which the apps show.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "account_log.hpp"
#include "boot_clock.hpp"
#include "data_folder.hpp"
#include "folder_watch.hpp"
#include "options.hpp"
#include "rtc_alarm.hpp"
#include "stop_signals.hpp"
#include "wake/local_time.hpp"
#include "wake/wake_plan.hpp"

namespace {

using namespace solvane;

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

void log(const helper::DataFolder& folder, const std::string& message) {
    const std::string line = timestamp() + " " + message;
    if (auto written = folder.append_log(line); !written)
        std::fprintf(stderr, "%s (log: %s)\n", helper::escape_control(line).c_str(), written.error().c_str());
}

std::string rtc_text(const std::expected<std::optional<std::time_t>, std::string>& held) {
    if (!held) return held.error();
    if (!*held) return "it holds no alarm";
    return "it holds " + wake::format_local(wake::local_of(**held));
}

// Brings the RTC to the plan and logs what changed. Only what the RTC holds
// afterwards counts: after a failed set it may hold nothing at all, and the
// next round sets it again.
class Applier {
public:
    Applier(const helper::DataFolder& folder, std::filesystem::path wakealarm)
        : folder_(folder), wakealarm_(std::move(wakealarm)) {}

    void apply(const wake::WakePlan& plan) {
        auto held = helper::read_wake_alarm(wakealarm_);
        std::optional<std::string> set_error;
        if (!held || *held != plan.wake) {
            if (auto set = helper::set_wake_alarm(wakealarm_, plan.wake); !set) set_error = set.error();
            held = helper::read_wake_alarm(wakealarm_);
        }
        if (held && *held == plan.wake) {
            failed_.reset();
            if (plan != logged_) log(folder_, plan.reason + (plan.wake ? ", wake alarm set" : ", wake alarm cleared"));
            logged_ = plan;
            return;
        }
        logged_.reset();
        if (plan != failed_)
            log(folder_, plan.reason + ", but the wake alarm could not be set: " + set_error.value_or(rtc_text(held)));
        failed_ = plan;
    }

private:
    const helper::DataFolder& folder_;
    std::filesystem::path wakealarm_;
    std::optional<wake::WakePlan> logged_;
    std::optional<wake::WakePlan> failed_;  // logged once, retried every round
};

std::string account_line(uid_t uid, const std::string& text) { return "uid " + std::to_string(uid) + ": " + text; }

// Reads every account's schedule, logs what changed about each, and plans
// the earliest wake among them.
wake::WakePlan plan_round(const helper::DataFolder& folder, helper::AccountLog& accounts,
                          std::optional<std::string>& problem_logged) {
    const std::time_t now = std::time(nullptr);
    auto found = folder.read_schedules();
    if (found.problem != problem_logged && found.problem) log(folder, *found.problem + ", no schedule is read");
    problem_logged = found.problem;
    if (found.problem) return {std::nullopt, "no wake to come"};

    std::optional<wake::WakePlan> earliest;
    for (const auto& file : found.files) {
        if (!file.text) {
            const std::string what = file.name + " refused: " + file.text.error() + (file.removed ? ", removed" : "");
            accounts.note(file.name, file.owner, account_line(file.uid, what), now);
            continue;
        }
        auto plan = wake::plan_wake(*file.text, now);
        plan.reason = account_line(file.uid, plan.reason);
        accounts.note(file.name, file.owner, plan.reason, now);
        if (plan.wake && (!earliest || *plan.wake < *earliest->wake)) earliest = std::move(plan);
    }
    accounts.end_round();
    if (earliest) return *earliest;
    // One text whatever the files are, so that files coming and going do not
    // log this again and again.
    return {std::nullopt, "no wake to come"};
}

}  // namespace

int main(int argc, char** argv) {
    using namespace solvane::helper;
    auto options = parse_options(argc, argv);
    if (!options) {
        std::fprintf(stderr, "SolvaneWakeHelper: %s\n", options.error().c_str());
        return 64;
    }
    const wake::UniqueFd stop = stop_signals();

    DataFolder folder(options->data_dir);
    FolderWatch watch(options->data_dir);
    Applier rtc(folder, options->wakealarm);
    const auto recheck = std::chrono::seconds(options->recheck_seconds);

    helper::AccountLog accounts([&](const std::string& line) { log(folder, line); });
    std::optional<std::string> problem_logged;
    if (!options->once) log(folder, "helper started");
    auto deadline = BootClock::now();
    bool stopped = false;
    while (!stopped) {
        if (BootClock::now() >= deadline) {
            // The re-check catches what no event announced (a lost event, a
            // passed wake time, a failed set); events never postpone it.
            deadline = BootClock::now() + recheck;
            if (int removed = folder.remove_stale_temporaries(); removed > 0)
                log(folder, "removed " + std::to_string(removed) + " stale temporary file(s)");
        }
        // The zone may have changed since the last round (the user moved,
        // or the system was told another one); it matters only for files
        // that carry no instant of their own.
        wake::reload_time_zone();
        const auto plan = plan_round(folder, accounts, problem_logged);
        rtc.apply(plan);
        if (options->once) break;
        // The alarm just set clears itself when it goes off, and the plan
        // moves on then (from the early wake to nextWake itself): plan
        // again at that moment, also when it is the moment of a resume.
        auto next = deadline;
        if (plan.wake) next = std::min(next, boot_time_of(*plan.wake));
        stopped = watch.wait(next, stop.get()) == FolderWatch::Woken::stop;
    }
    if (stopped) {
        // A helper that is gone must not wake the machine any more.
        (void)set_wake_alarm(options->wakealarm, std::nullopt);
        log(folder, "helper stopped, wake alarm cleared");
    }
    return 0;
}
