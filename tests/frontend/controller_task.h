// What a controller test without windows stands in for: a task whose state
// word the test sets and whose errands the test runs, as the worker does at
// the prompt, and a GUI thread that runs the answers inline for as long as
// an InlineGuiThread lives.
#pragma once

#include "frontend/core/task.h"
#include "tests/frontend/quiet_task.h"

class ControllerTask : public QuietTask {
public:
    int state = 0;

    int get_state() override { return state; }

    // The interpreter at its prompt (or running) with the state word.
    void Prompt(bool awaiting, int word) {
        state = word;
        RefreshStatus();
        awaiting_input = awaiting;
    }
    // Runs the errands asked for; how many there were.
    int RunErrands() {
        int count = 0;
        while (RunErrand()) ++count;
        return count;
    }
};

class InlineGuiThread {
public:
    InlineGuiThread() : kept_(kovawin::front_end_services) {
        kovawin::front_end_services.run_on_gui_thread = nullptr;
        kovawin::front_end_services.post_to_gui_thread = nullptr;
    }
    ~InlineGuiThread() { kovawin::front_end_services = kept_; }
    InlineGuiThread(const InlineGuiThread&) = delete;
    InlineGuiThread& operator=(const InlineGuiThread&) = delete;

private:
    kovawin::FrontEndServices kept_;
};
