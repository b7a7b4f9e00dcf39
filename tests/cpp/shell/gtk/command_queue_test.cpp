/*
 * Drives CommandQueue together with GLib's default main loop. Calls run off the main thread, one
 * at a time in the order pushed, and their answers reach the callbacks on the thread that iterates
 * the loop. Nothing else runs that loop here, so both tests turn it by hand through iterate_until.
 * State shared with running calls is atomic, while the answers can stay plain because callbacks
 * and checks share the main thread.
 */
#include "command_queue.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace shell::gtk {
namespace {

using nlohmann::ordered_json;

// Runs the default main loop until `done` holds (or a limit that only stops
// a broken run from hanging).
void iterate_until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < end) {
        // FALSE returns at once when no source is ready, so `done` and the time limit are still
        // checked while the loop is idle.
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(CommandQueue, ACallThatWaitsLeavesTheMainLoopRunningAndAnswersComeInOrder) {
    CommandQueue queue;
    const auto main_thread = std::this_thread::get_id();
    std::atomic<bool> loop_ran{false};
    std::vector<std::string> answers;
    bool answered_on_main = true;
    auto record = [&](ordered_json value) {
        answered_on_main = answered_on_main && std::this_thread::get_id() == main_thread;
        answers.push_back(value.get<std::string>());
    };
    // The first call waits for something only the main loop does: were calls
    // run on the main thread, it would wait in vain and answer "starved".
    queue.push(
        [&] {
            // Shorter than the 30 s in iterate_until, so a starved call still answers and the test
            // fails on its value.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!loop_ran && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return ordered_json(loop_ran ? "waited" : "starved");
        },
        record);
    queue.push([] { return ordered_json("second"); }, record);
    queue.push([]() -> ordered_json { throw std::runtime_error("broken"); },
               [&](ordered_json value) { answers.push_back(value.dump()); });
    // The timer fires only while the loop is iterated, which is what the first call waits for.
    g_timeout_add(
        10,
        [](gpointer flag) {
            static_cast<std::atomic<bool>*>(flag)->store(true);
            return G_SOURCE_REMOVE;
        },
        &loop_ran);
    iterate_until([&] { return answers.size() == 3; });
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0], "waited");
    EXPECT_EQ(answers[1], "second");
    // A throwing call still answers, with an error object; ordered_json keeps "ok" ahead of
    // "error" in the dumped text.
    EXPECT_EQ(answers[2], R"({"ok":false,"error":"command failed: broken"})");
    EXPECT_TRUE(answered_on_main);
}

TEST(CommandQueue, CallsNotStartedWhenItGoesAreDroppedUnanswered) {
    std::atomic<bool> started{false}, release{false};
    std::atomic<int> ran{0};
    int answered = 0;
    {
        CommandQueue queue;
        queue.push(
            [&] {
                started = true;
                while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ++ran;
                return ordered_json(1);
            },
            [&](ordered_json) { ++answered; });
        for (int i = 0; i < 3; ++i)
            queue.push(
                [&] {
                    ++ran;
                    return ordered_json(2);
                },
                [&](ordered_json) { ++answered; });
        // The first call runs before the queue goes.
        while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Set after the queue is gone: a destructor that waited for the running call would hang here.
    release = true;
    iterate_until([&] { return answered == 1; });
    EXPECT_EQ(answered, 1) << "the running call still answers";
    EXPECT_EQ(ran.load(), 1) << "the waiting ones never run";
}

}  // namespace
}  // namespace shell::gtk
