/*
 * Runs jobs one after another on a single thread and passes each result to the main loop. push
 * appends a call under the mutex and wakes run_calls, which takes the oldest, runs it unlocked and
 * posts a Delivery that deliver hands to the answer. The queue and its thread share the State, so
 * either may end first.
 */
#include "command_queue.hpp"

#include <glib.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace shell::gtk {

struct CommandQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<Job, Answer>> calls;
    bool closed = false;
};

namespace {

struct Delivery {
    CommandQueue::Answer answer;
    nlohmann::ordered_json value;
};

gboolean deliver(gpointer data) {
    auto& delivery = *static_cast<Delivery*>(data);
    delivery.answer(std::move(delivery.value));
    return G_SOURCE_REMOVE;
}

void run_calls(const std::shared_ptr<CommandQueue::State>& state) {
    for (;;) {
        std::pair<CommandQueue::Job, CommandQueue::Answer> call;
        {
            std::unique_lock lock(state->mutex);
            // The condition is tested before sleeping and after each wake, so a push made while a
            // job was running is not missed.
            state->wake.wait(lock, [&] { return state->closed || !state->calls.empty(); });
            // The only way out of the loop: the destructor empties the deque as it sets closed, so
            // the thread ends after the call in progress.
            if (state->calls.empty()) return;
            call = std::move(state->calls.front());
            state->calls.pop_front();
        }
        nlohmann::ordered_json value;
        try {
            value = call.first();
        } catch (const std::exception& error) {
            value = {{"ok", false}, {"error", std::string("command failed: ") + error.what()}};
        }
        // The answer (and whatever web view objects it holds) is used and
        // released on the main loop only, never here: an idle source always
        // runs there (g_main_context_invoke could run it on this thread while
        // the main loop is between iterations).
        auto* delivery = new Delivery{std::move(call.second), std::move(value)};
        // GLib calls the deleter once the source is removed, after deliver has returned.
        g_idle_add_full(G_PRIORITY_DEFAULT, deliver, delivery,
                        [](gpointer data) { delete static_cast<Delivery*>(data); });
    }
}

}  // namespace

CommandQueue::CommandQueue() : state_(std::make_shared<State>()) {
    // The thread captures the state, not this, and is detached so that destroying the queue never
    // waits for a long command.
    std::thread([state = state_] { run_calls(state); }).detach();
}

CommandQueue::~CommandQueue() {
    // Declared outside the locked block so the dropped calls, and what they hold, are destroyed
    // after the mutex is released.
    std::deque<std::pair<Job, Answer>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        dropped.swap(state_->calls);
    }
    state_->wake.notify_all();
}

void CommandQueue::push(Job job, Answer answer) {
    {
        std::lock_guard lock(state_->mutex);
        state_->calls.emplace_back(std::move(job), std::move(answer));
    }
    state_->wake.notify_one();
}

}  // namespace shell::gtk
