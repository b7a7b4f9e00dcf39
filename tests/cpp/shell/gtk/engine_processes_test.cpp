// The engine's processes at the end of a run: real children named as WebKit
// names its own, one that ends soon and one that does not.
#include "engine_processes.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace shell::gtk {
namespace {

using namespace std::chrono_literals;

// A child under `name` that ends after `life`; reaped by the test itself.
class Child {
public:
    Child(const char* name, std::chrono::milliseconds life) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_NAME, name);
            ::usleep(static_cast<useconds_t>(life.count() * 1000));
            ::_exit(0);
        }
    }
    ~Child() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

bool listed(pid_t pid) {
    const auto children = running_children(kEngineProcessPrefix);
    return std::find(children.begin(), children.end(), pid) != children.end();
}

TEST(EngineProcesses, OnlyRunningChildrenUnderTheEnginesNameAreWaitedFor) {
    const Child network("WebKitNetworkPr", 300ms);
    const Child other("caffeinate", 30s);
    ASSERT_GT(network.pid(), 0);
    ASSERT_GT(other.pid(), 0);
    // The child names itself right after the fork.
    for (int i = 0; i < 100 && !listed(network.pid()); ++i) ::usleep(10 * 1000);
    EXPECT_TRUE(listed(network.pid()));
    EXPECT_FALSE(listed(other.pid()));

    // Ended and not yet reaped counts as ended; the other child is not waited for.
    EXPECT_TRUE(wait_for_children(kEngineProcessPrefix, 10s));
    EXPECT_FALSE(listed(network.pid()));
}

TEST(EngineProcesses, AChildThatDoesNotEndIsWaitedForOnlyUpToTheLimit) {
    const Child stuck("WebKitWebProces", 30s);
    ASSERT_GT(stuck.pid(), 0);
    for (int i = 0; i < 100 && !listed(stuck.pid()); ++i) ::usleep(10 * 1000);
    // Waited for to the end it would answer true after 30 s.
    EXPECT_FALSE(wait_for_children(kEngineProcessPrefix, 200ms));
    EXPECT_TRUE(listed(stuck.pid()));
}

}  // namespace
}  // namespace shell::gtk
