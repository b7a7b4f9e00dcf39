// SolvaneWakeHelper: runs as root and wakes the machine from suspend for the
// next alarm. It follows schedule.json in the shared data folder (written by
// the app) and sets the RTC wake alarm to its nextWake; its own account of
// what it did goes to helper.log beside it, which the app shows.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "data_folder.hpp"
#include "folder_watch.hpp"
#include "options.hpp"
#include "rtc_alarm.hpp"
#include "wake_plan.hpp"

namespace {

volatile std::sig_atomic_t stop_requested = 0;

void request_stop(int) { stop_requested = 1; }

void install_stop_handlers() {
    struct sigaction action{};
    action.sa_handler = request_stop;  // no SA_RESTART: the wait returns at once
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

void log(const solvane::helper::DataFolder& folder, const std::string& message) {
    const std::string line = timestamp() + " " + message;
    if (auto written = folder.append_log(line); !written) std::fprintf(stderr, "%s (log: %s)\n", line.c_str(), written.error().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    using namespace solvane::helper;
    auto options = parse_options(argc, argv);
    if (!options) {
        std::fprintf(stderr, "SolvaneWakeHelper: %s\n", options.error().c_str());
        return 64;
    }
    install_stop_handlers();
    tzset();

    DataFolder folder(options->data_dir);
    FolderWatch watch(options->data_dir);
    std::optional<WakePlan> applied;
    std::optional<WakePlan> failed;  // logged once, retried every round

    if (!options->once) log(folder, "helper started");
    while (!stop_requested) {
        auto text = folder.read_schedule();
        WakePlan plan = text ? plan_wake(*text, std::chrono::system_clock::now())
                             : WakePlan{std::nullopt, text.error() + ", treated as no schedule"};
        if (plan != applied) {
            if (auto set = set_wake_alarm(options->wakealarm, plan.wake); set) {
                log(folder, plan.reason + (plan.wake ? ", wake alarm set" : ", wake alarm cleared"));
                applied = plan;
            } else if (plan != failed) {
                log(folder, plan.reason + ", but the wake alarm could not be set: " + set.error());
                failed = plan;
            }
        }
        if (options->once) break;
        watch.wait(options->recheck_seconds);
    }
    if (stop_requested) {
        // A helper that is gone must not wake the machine any more.
        (void)set_wake_alarm(options->wakealarm, std::nullopt);
        log(folder, "helper stopped, wake alarm cleared");
    }
    return 0;
}
