// The process runner with real children: what they inherit, how long they may
// run, how much of their output is kept, and that they are reaped and ended.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include <gtest/gtest.h>

#include "host/commands/process.hpp"
#include "test_support.hpp"

namespace solvane::testing {
namespace {

using namespace std::chrono_literals;
using commands::RunLimits;

class ProcessTest : public ::testing::Test {
protected:
    commands::Environment env() const { return {{"PATH", fakes.string() + ":/usr/bin:/bin"}}; }
    TempDir tmp{"solvane-process"};
    fs::path fakes = tmp / "fakes";
};

TEST_F(ProcessTest, ChildrenGetOnlyTheThreeStandardDescriptors) {
    // Descriptors the host holds without close-on-exec, as libraries leave
    // them: none of them may reach a child, waited for or not.
    const int plain = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(plain, 0);
    const int high = ::dup2(plain, 200);
    ASSERT_EQ(high, 200);
    write_script(fakes / "list-fds", "ls /proc/$$/fd > '" + (tmp / "detached").string() + ".tmp' && mv '" +
                                         (tmp / "detached").string() + ".tmp' '" + (tmp / "detached").string() +
                                         "'\nls /proc/$$/fd");
    auto waited = commands::run_captured("list-fds", {}, env());
    ASSERT_TRUE(waited) << waited.error();
    EXPECT_EQ(waited->out, "0\n1\n2\n255\n") << "bash keeps 255 for itself; nothing else may be there";

    fs::remove(tmp / "detached");
    ASSERT_TRUE(commands::start_detached("list-fds", {}, env()));
    ASSERT_TRUE(eventually([&] { return fs::exists(tmp / "detached"); }));
    EXPECT_EQ(read_file(tmp / "detached"), "0\n1\n2\n255\n");
    ::close(high);
    ::close(plain);
}

TEST_F(ProcessTest, AProgramPastItsTimeLimitIsKilledWithWhatItStartedAndReaped) {
    // The program and a child of its own both sleep far past the limit; the
    // child's number is written where the test can check it is gone.
    const auto child_pid = tmp / "child";
    write_script(fakes / "slow", "sleep 600 & echo $! > '" + child_pid.string() +
                                     "'\necho started; echo half-line >&2; printf partial >&2; wait");
    auto done = commands::run_captured("slow", {}, env(), RunLimits{300ms});
    ASSERT_TRUE(done) << done.error();
    EXPECT_TRUE(done->timed_out);
    EXPECT_FALSE(done->succeeded);
    EXPECT_EQ(done->out, "started\n");
    EXPECT_EQ(done->err, "half-line\npartial\nslow did not end within 300 ms and was stopped");
    ASSERT_TRUE(fs::exists(child_pid));
    const pid_t grandchild = std::stoi(read_file(child_pid));
    EXPECT_TRUE(eventually([&] { return !process_state(grandchild); })) << "the program's own child is still there";
}

TEST_F(ProcessTest, AProgramThatClosesItsOutputButRunsOnIsStillLimited) {
    write_script(fakes / "quiet", "exec >&- 2>&-; sleep 600");
    auto done = commands::run_captured("quiet", {}, env(), RunLimits{300ms});
    ASSERT_TRUE(done) << done.error();
    EXPECT_TRUE(done->timed_out);
}

TEST_F(ProcessTest, OutputBeyondTheCapIsReadAndDropped) {
    // 3 MB on each stream against a 64 KiB cap: the program is never stalled
    // on a full pipe and ends normally.
    write_script(fakes / "loud", "head -c 3000000 /dev/zero; head -c 3000000 /dev/zero >&2; exit 3");
    auto done = commands::run_captured("loud", {}, env(), RunLimits{2min, 65536});
    ASSERT_TRUE(done) << done.error();
    EXPECT_FALSE(done->timed_out);
    EXPECT_EQ(done->exit_code, 3);
    EXPECT_EQ(done->out, std::string(65536, '\0'));
    EXPECT_EQ(done->err, std::string(65536, '\0'));
}

TEST_F(ProcessTest, StopEndsTheWholeGroupAndLeavesNoZombie) {
    const auto pids = tmp / "pids";
    write_script(fakes / "holder", "sleep 600 & echo \"$$ $!\" > '" + pids.string() + ".tmp'; mv '" + pids.string() +
                                       ".tmp' '" + pids.string() + "'; wait");
    auto started = commands::start_detached("holder", {}, env());
    ASSERT_TRUE(started) << started.error();
    ASSERT_TRUE(eventually([&] { return fs::exists(pids); }));
    std::istringstream words(read_file(pids));
    pid_t leader = 0, sleeper = 0;
    words >> leader >> sleeper;
    EXPECT_TRUE(started->running());

    started->stop();
    EXPECT_TRUE(eventually([&] { return !process_state(leader) && !process_state(sleeper); }))
        << "left: " << process_state(leader).value_or('-') << " " << process_state(sleeper).value_or('-');
    EXPECT_TRUE(eventually([&] { return !started->running(); }));
    started->stop();  // once ended, stopping again touches nothing
}

TEST_F(ProcessTest, ChildrenStartWithNoSignalBlockedOrIgnored) {
    // The host may block or ignore signals for its own threads; a child that
    // inherited that could not be ended by SIGTERM.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, &previous);
    write_script(fakes / "masks", "exec grep -E '^(SigBlk|SigIgn)' /proc/self/status");
    auto done = commands::run_captured("masks", {}, env());
    sigaction(SIGHUP, &previous, nullptr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ASSERT_TRUE(done) << done.error();
    // The masks as /proc shows them, in hex, bit n-1 for signal n.
    unsigned long long blocked = ~0ULL, ignored = ~0ULL;
    ASSERT_EQ(std::sscanf(done->out.c_str(), "SigBlk:\t%llx\nSigIgn:\t%llx", &blocked, &ignored), 2) << done->out;
    // Every ordinary signal (1 to 31) as a fresh program has it; the C
    // library keeps the ones above for itself.
    EXPECT_EQ(blocked & 0x7fffffffULL, 0u) << done->out;
    EXPECT_EQ(ignored & 0x7fffffffULL, 0u) << done->out;
}

}  // namespace
}  // namespace solvane::testing
