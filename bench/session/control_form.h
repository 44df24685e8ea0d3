// The fill benchmarks' form: an offscreen GUI-system form holding the one
// control a benchmark measures, given back with the form at the end.
#pragma once

#include "frontend/guisys/qwi.h"
#include "frontend/guisys/qwi_window.h"
#include "tests/frontend_session/engine_window.h"

namespace kovawin::bench {

struct ControlForm {
    QwiSystem system{nullptr};
    QwiWindow* form;

    ControlForm() {
        engine_window::offscreen_application();
        form = new QwiWindow(nullptr, "F", &system);
        system.firstChild = form;
    }
    ~ControlForm() { system.Destroy(); }
    ControlForm(const ControlForm&) = delete;
    ControlForm& operator=(const ControlForm&) = delete;

    // The form's one control, made of the given class.
    template <class Control>
    Control* Add(const char* name) {
        auto* control = new Control(nullptr, name, form);
        form->firstChild = control;
        return control;
    }
};

}  // namespace kovawin::bench
