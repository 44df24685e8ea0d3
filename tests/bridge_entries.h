// The entry points of an external-class bridge, looked up by name in a
// bridge library loaded as the engine loads it, for tests that call a
// bridge directly with wsobj records.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

#include "common/plugin_abi.h"

namespace wsobj_test {

struct BridgeEntries {
    KOVAObj_Open_fn open;
    KOVAObj_Close_fn close;
    KOVAObj_New_fn make;
    KOVAObj_Delete_fn release;
    KOVAObj_GetProperty_fn get;
    KOVAObj_SetProperty_fn set;
    KOVAObj_RunMethod_fn run;
    KOVAObj_ObjectQuery_fn to_string, class_name, unbox, parent;
    KOVAObj_MemberList_fn quad_nl, quad_desc;
    KOVAObj_Event_fn next_event, event_args, event_target, event_name;
    KOVAObj_ArgumentQuery_fn eval, setup, get_class, last_exception;
    KOVAObj_Call_fn call;
    KOVAObj_Clone_fn clone;
    KOVAObj_ClassRef_fn class_ref;
};

// Loads the bridge at `path` and looks up every entry point.  Each one must
// be exported unless it is named in `optional`; an optional one the bridge
// leaves out stays null.
inline BridgeEntries load_bridge_entries(const char* path, std::initializer_list<std::string_view> optional) {
    BridgeEntries b{};
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(library, nullptr) << dlerror();
    if (!library) return b;
    auto find = [&](const char* name, auto& entry) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(library, name));
        bool may_lack = false;
        for (std::string_view o : optional) may_lack = may_lack || o == name;
        if (!may_lack) {
            EXPECT_NE(entry, nullptr) << name;
        }
    };
    find("KOVAObj_Open", b.open);
    find("KOVAObj_Close", b.close);
    find("KOVAObj_New", b.make);
    find("KOVAObj_Delete", b.release);
    find("KOVAObj_GetProperty", b.get);
    find("KOVAObj_SetProperty", b.set);
    find("KOVAObj_RunMethod", b.run);
    find("KOVAObj_ToString", b.to_string);
    find("KOVAObj_GetClassName", b.class_name);
    find("KOVAObj_Unbox", b.unbox);
    find("KOVAObj_Parent", b.parent);
    find("KOVAObj_QuadNL", b.quad_nl);
    find("KOVAObj_QuadDESC", b.quad_desc);
    find("KOVAObj_GetNextEvent", b.next_event);
    find("KOVAObj_GetEventArgs", b.event_args);
    find("KOVAObj_GetEventTarget", b.event_target);
    find("KOVAObj_GetEventName", b.event_name);
    find("KOVAObj_Eval", b.eval);
    find("KOVAObj_Setup", b.setup);
    find("KOVAObj_GetClass", b.get_class);
    find("KOVAObj_LastException", b.last_exception);
    find("KOVAObj_Call", b.call);
    find("KOVAObj_Clone", b.clone);
    find("KOVAObj_ClassRef", b.class_ref);
    return b;
}

}  // namespace wsobj_test
