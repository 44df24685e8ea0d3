// The embedded Mono runtime, the helper assembly and the managed operations.
#include "plugins/dotnet/net_runtime.h"

#include <dlfcn.h>
#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/threads.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Starts Mono once per process, loads the helper assembly and gives the rest of the bridge thin
// wrappers for calls, handles, boxes and arrays. `net_runtime_ready` must have answered true on
// the current thread before the other functions are used, since they rely on the domain, classes
// and methods that `start` stores in the shared `runtime`. Managed exceptions leave `net_call` as
// a C++ `ManagedFailure` whose catcher frees the handle.
constexpr const char* ASSEMBLY_FILE = "NetBridge.dll";
constexpr const char* DOMAIN_NAME = "kova";
constexpr const char* RUNTIME_VERSION = "v4.0.30319";
constexpr const char* NAMESPACE = "NetBridge";
constexpr const char* BRIDGE_CLASS = "NetBridge";
constexpr const char* VALUES_CLASS = "Values";

// Where each operation lives: its class, name and argument count.
struct ManagedMethod {
    const char* class_name;
    const char* name;
    // `net_call` has room for four arguments, so no operation may take more.
    int arguments;
};

// Rows are picked by the value of `NetOp`, so their order must follow that enumeration exactly. A
// missing row would leave a null class name, which the string comparison in `start` can't take.
constexpr ManagedMethod METHODS[NET_OP_COUNT] = {
    {BRIDGE_CLASS, ".ctor", 0},
    {BRIDGE_CLASS, "CreateNamedInstance", 2},
    {BRIDGE_CLASS, "CreateInstanceFromType", 2},
    {BRIDGE_CLASS, "FindNamedClass", 1},
    {BRIDGE_CLASS, "GetField", 1},
    {BRIDGE_CLASS, "InvokeInstanceMethod", 4},
    {BRIDGE_CLASS, "SetProperty", 4},
    {BRIDGE_CLASS, "InvokeStaticMethod", 2},
    {BRIDGE_CLASS, "QuadNL", 4},
    {BRIDGE_CLASS, "GetUsing", 0},
    {BRIDGE_CLASS, "SetUsing", 1},
    {BRIDGE_CLASS, "GetByRef", 0},
    {BRIDGE_CLASS, "SetByRef", 1},
    {BRIDGE_CLASS, "GetArgArray", 0},
    {BRIDGE_CLASS, "DeQueueEvent", 0},
    {BRIDGE_CLASS, "LatestEventTarget", 0},
    {BRIDGE_CLASS, "LatestEventName", 0},
    {BRIDGE_CLASS, "LatestEventArgs", 0},
    {BRIDGE_CLASS, "GetLastException", 0},
    {BRIDGE_CLASS, "SetLastException", 1},
    {VALUES_CLASS, "Kind", 1},
    {VALUES_CLASS, "ElementKind", 1},
    {VALUES_CLASS, "Shape", 1},
    {VALUES_CLASS, "Booleans", 1},
    {VALUES_CLASS, "Characters", 1},
    {VALUES_CLASS, "Integers", 1},
    {VALUES_CLASS, "Floats", 1},
    {VALUES_CLASS, "Items", 1},
    {VALUES_CLASS, "AsInteger", 1},
    {VALUES_CLASS, "AsFloat", 1},
    {VALUES_CLASS, "Shaped", 3},
    {VALUES_CLASS, "ListTexts", 2},
    {VALUES_CLASS, "TextOf", 2},
    {VALUES_CLASS, "ClassName", 2},
    {VALUES_CLASS, "ClassOf", 1},
    {VALUES_CLASS, "BaseOf", 2},
    {VALUES_CLASS, "RuntimeVersion", 0},
    {VALUES_CLASS, "MessageOf", 1},
};

// Filled by `start` under the once flag and only read afterwards, which is why the other functions
// use it without a lock.
struct Runtime {
    bool ready = false;
    MonoDomain* domain = nullptr;
    MonoClass* bridge_class = nullptr;
    MonoClass* value_type_class = nullptr;
    MonoMethod* methods[NET_OP_COUNT] = {};
};

Runtime runtime;

// The folder of this library, where the helper assembly lies beside it.
std::string own_folder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&net_runtime_ready), &info) || !info.dli_fname) return ".";
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    // "/opt/kova/bridge.so" gives "/opt/kova". A library directly under the root gives an empty
    // text, which still forms a valid path once `start` adds the slash.
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The runtime's own library, made global: the runtime's native helper
// libraries (System.Native) find its functions in the global scope, which a
// library loaded as the engine loads the bridge does not join.  Its folder
// is the root of the assemblies and helpers ($mono_libdir of the runtime's
// configuration), which the runtime would otherwise look for beside the
// program that loaded the bridge.
std::string publish_runtime_library() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&mono_jit_init_version), &info) || !info.dli_fname) return {};
    // RTLD_NOLOAD loads nothing new; the call only adds global visibility to the library that is
    // already mapped, so its result isn't needed.
    dlopen(info.dli_fname, RTLD_NOW | RTLD_GLOBAL | RTLD_NOLOAD);
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The environment variable and the directories must be set before the runtime is created, since it
// reads them while starting. Any failure answers false.
bool start() {
    // Without preemptive suspension the collector's stop of the world
    // aborts the process once a caught exception has been turned to text.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 1);
    std::string root = publish_runtime_library();
    if (!root.empty()) mono_set_dirs(root.c_str(), nullptr);
    mono_config_parse(nullptr);
    runtime.domain = mono_jit_init_version(DOMAIN_NAME, RUNTIME_VERSION);
    if (!runtime.domain) return false;
    std::string path = own_folder() + "/" + ASSEMBLY_FILE;
    MonoAssembly* assembly = mono_domain_assembly_open(runtime.domain, path.c_str());
    if (!assembly) return false;
    MonoImage* image = mono_assembly_get_image(assembly);
    runtime.bridge_class = mono_class_from_name(image, NAMESPACE, BRIDGE_CLASS);
    MonoClass* values_class = mono_class_from_name(image, NAMESPACE, VALUES_CLASS);
    runtime.value_type_class = mono_class_from_name(mono_get_corlib(), "System", "ValueType");
    if (!runtime.bridge_class || !values_class || !runtime.value_type_class) return false;
    // All methods are looked up now, so a helper assembly that lacks one is found at startup and
    // not in the middle of a call. The lookup goes by name and argument count, not by parameter
    // types.
    for (int op = 0; op < NET_OP_COUNT; ++op) {
        const ManagedMethod& m = METHODS[op];
        MonoClass* owner = std::strcmp(m.class_name, BRIDGE_CLASS) == 0 ? runtime.bridge_class : values_class;
        runtime.methods[op] = mono_class_get_method_from_name(owner, m.name, m.arguments);
        if (!runtime.methods[op]) return false;
    }
    return true;
}

}  // namespace

bool net_runtime_ready() {
    static std::once_flag once;
    // The outcome is kept: after a failed start later calls answer false without trying again.
    std::call_once(once, [] { runtime.ready = start(); });
    // A thread must be known to the runtime before it touches managed objects, and the engine may
    // call from any thread. Attaching one that is already attached is harmless.
    if (runtime.ready) mono_thread_attach(runtime.domain);
    return runtime.ready;
}

// References are passed as object pointers and value types as the address of the value. `self` is
// null for static operations, and value-type results come back boxed.
MonoObject* net_call(NetOp op, MonoObject* self, std::initializer_list<void*> args) {
    void* params[4] = {};
    size_t n = 0;
    for (void* a : args) params[n++] = a;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(runtime.methods[op], self, params, &exception);
    // The collector doesn't track pointers inside a thrown C++ object, so the exception travels as
    // a strong handle that keeps it alive.
    if (exception) throw ManagedFailure{mono_gchandle_new(exception, false)};
    return result;
}

MonoObject* net_new_bridge() {
    // This only allocates the object; the constructor has to be invoked separately.
    MonoObject* bridge = mono_object_new(runtime.domain, runtime.bridge_class);
    net_call(NET_CONSTRUCTOR, bridge, {});
    return bridge;
}

void* net_new_handle(MonoObject* object) {
    return object ? reinterpret_cast<void*>(uintptr_t(mono_gchandle_new(object, false))) : nullptr;
}

// The object may be moved by the collector, so callers keep the handle and ask for the target
// anew. Null stands for no object in both directions.
MonoObject* net_handle_target(void* handle) {
    return handle ? mono_gchandle_get_target(uint32_t(reinterpret_cast<uintptr_t>(handle))) : nullptr;
}

void net_free_handle(void* handle) {
    if (handle) mono_gchandle_free(uint32_t(reinterpret_cast<uintptr_t>(handle)));
}

MonoString* net_string(const uint16_t* units, size_t count) {
    return mono_string_new_utf16(runtime.domain, units, int32_t(count));
}

MonoObject* net_box_integer(int64_t value) {
    // 2147483647 is still boxed as Int32, while 2147483648 becomes Int64.
    if (value >= INT32_MIN && value <= INT32_MAX) {
        int32_t narrow = int32_t(value);
        return mono_value_box(runtime.domain, mono_get_int32_class(), &narrow);
    }
    return mono_value_box(runtime.domain, mono_get_int64_class(), &value);
}

MonoObject* net_box_float(double value) { return mono_value_box(runtime.domain, mono_get_double_class(), &value); }

MonoObject* net_box_char(uint16_t unit) { return mono_value_box(runtime.domain, mono_get_char_class(), &unit); }

MonoArray* net_object_array(size_t count) { return mono_array_new(runtime.domain, mono_get_object_class(), count); }

// With ValueType as the element type, one array can hold boxed Int32, Int64 and Double side by
// side.
MonoArray* net_value_array(size_t count) { return mono_array_new(runtime.domain, runtime.value_type_class, count); }

MonoArray* net_string_array(size_t count) { return mono_array_new(runtime.domain, mono_get_string_class(), count); }

MonoArray* net_int32_array(size_t count) { return mono_array_new(runtime.domain, mono_get_int32_class(), count); }

// The macro includes the write barrier that the collector needs when a reference is stored in an
// array.
void net_array_set(MonoArray* array, size_t index, MonoObject* item) { mono_array_setref(array, index, item); }

MonoObject* net_array_get(MonoArray* array, size_t index) { return mono_array_get(array, MonoObject*, index); }

int64_t net_unbox_integer(MonoObject* box) {
    // Only Int32 and Int64 boxes are valid here, as anything that isn't Int64 is read as four
    // bytes.
    if (mono_object_get_class(box) == mono_get_int64_class()) return *static_cast<int64_t*>(mono_object_unbox(box));
    return *static_cast<int32_t*>(mono_object_unbox(box));
}

double net_unbox_float(MonoObject* box) { return *static_cast<double*>(mono_object_unbox(box)); }

bool net_unbox_boolean(MonoObject* box) { return *static_cast<MonoBoolean*>(mono_object_unbox(box)) != 0; }
