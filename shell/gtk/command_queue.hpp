// The program's commands run one at a time, in the order the page sent them,
// on a thread of their own: a command that waits for a program (an open
// administrator dialog, a slow status query) never stops the window from
// drawing or an alarm from ringing. Each answer is handed back on the main
// loop, where the web view may be touched.
#pragma once

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

namespace shell::gtk {

class CommandQueue {
public:
    using Job = std::function<nlohmann::ordered_json()>;         // runs on the command thread
    using Answer = std::function<void(nlohmann::ordered_json)>;  // runs on the main loop

    CommandQueue();
    // Calls not yet started are dropped here, on the main thread. One that is
    // running finishes on its own; its answer still goes to the main loop.
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // `answer` is called once on the main loop with what `job` returned (a
    // job that throws is answered as a failed call).
    void push(Job job, Answer answer);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace shell::gtk
