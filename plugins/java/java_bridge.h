// The Java bridge's shared state and the routines its units share: the
// per-task state, the one virtual machine of the process, error reporting,
// the Java type notation, method lookup and the value conversions.
//
// Every entry point runs on the task's interpreter thread, one call at a
// time; only one task of the process holds the virtual machine at a time.
#pragma once

#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/plugin_abi.h"
#include "common/wsobj.h"

namespace java_bridge {

using L = Wsobj64;

// One task's state: the arch_if of the task.
struct JavaBridgeState {
    JavaVM* vm = nullptr;          // the process's machine once this task holds it
    JNIEnv* env = nullptr;         // the environment of the task's thread
    char* vm_library = nullptr;    // setting "vm"
    char* class_path = nullptr;    // setting "classpath"
    char* vm_options = nullptr;    // setting "vmoptions": NUL-ended texts, ended by an empty one
};

// The process's state: one machine, shared by the tasks in turn.
constexpr size_t TEXT_BYTES = 256;
extern JavaVM* process_vm;
extern bool vm_in_use;
extern char jvm_output[TEXT_BYTES];
extern char last_exception_text[TEXT_BYTES];
extern jobject last_exception;
extern jobject path_object;

// What every call carries: the state, its environment and the caller's
// translation table and message buffer.
struct Call {
    JavaBridgeState* state;
    JNIEnv* env;
    const _ExportedProcs* procs;
    char* errmsg;
};

// Makes sure the task holds the virtual machine; null after writing the
// message into `errmsg`.
JavaBridgeState* start_java_vm(JavaBridgeState* state, const _ExportedProcs* procs, char* errmsg);

// Reports a failed JNI step: the message, then the pending exception's
// description after CR "JVM: "; remembers the exception.  Returns 12.
int report_java_error(const Call& call, const char* message);

// Writes a host message into `errmsg` (translated) and returns `code`.
int report_message(const Call& call, const char* message, int code);

// Runs an entry point's body, turning any native exception into 12 with
// the bridge's message.
template <class F>
int guarded(const _ExportedProcs* procs, char* errmsg, F body) {
    try {
        return body();
    } catch (...) {
        report_error("Exception caught in KOVA Java interface DLL", errmsg, procs);
        return KOVA_ERR_DOMAIN;
    }
}

// A local reference frame for one call, popped when the call returns.
class LocalFrame {
public:
    explicit LocalFrame(JNIEnv* env) : env_(env), pushed_(env->PushLocalFrame(100) == 0) {}
    ~LocalFrame() {
        if (pushed_) env_->PopLocalFrame(nullptr);
    }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    JNIEnv* env_;
    bool pushed_;
};

// --- type notation and methods -------------------------------------------

// The notation of a class: Z B C S I J F D for primitives, "L" name ";"
// with dots for classes and interfaces, arrays as "[" element, V for void.
int java_type_name(const Call& call, jclass cls, std::string& notation);

// The JNI name of a notation: java/lang/String, [I, [Ljava/lang/String;.
std::string jni_class_name(const std::string& notation);

// The parameter types of a signature "(" types ")" result, one notation each.
std::vector<std::string> parameter_types(const std::string& signature);
std::string return_type(const std::string& signature);

enum { MODIFIER_PUBLIC = 1, MODIFIER_STATIC = 8, MODIFIER_ABSTRACT = 0x400 };
constexpr size_t METHOD_LIMIT = 100;
constexpr size_t SIGNATURE_LIMIT = 1000;

struct MethodInfo {
    jmethodID method_id = nullptr;
    bool is_constructor = false;
    int modifiers = 0;
    int param_count = 0;
    std::string signature;
};

// The public methods of a class named `name` (every constructor when
// `constructors`), in the order the class lists them.
int find_methods_by_name(const Call& call, jclass cls, const char* name, bool constructors,
                         std::vector<MethodInfo>& found);

// Calls a method by name and signature on an object; null with a pending
// exception or when the method is missing.
jobject call_object_method(const Call& call, jobject obj, const char* name, const char* signature);

// --- conversion ----------------------------------------------------------

constexpr int REFUSED = -1;   // a matching refusal: try the next candidate
constexpr size_t PARAMETER_LIMIT = 100;

// Matches an argument record (or none) to a candidate in a pass (0 to 2):
// 0 with `values` filled, REFUSED, or an error.
int match_arguments_to_signature(const Call& call, const MethodInfo& method, const uint8_t* args, bool skip_first,
                                 int pass, jvalue* values);

// A boxed wrapper object of a primitive value, or null after reporting.
jobject box_primitive(const Call& call, char letter, jvalue value, int& rc);
// The primitive value of a wrapper object: 0, or an error.
int unbox_primitive(const Call& call, jobject obj, char letter, jvalue& value);
// The primitive letter of a wrapper class notation ("Ljava.lang.Integer;"
// gives I), or 0.
char wrapper_letter(const std::string& notation);

// Converts a Java value of the type `notation` into a result record.
int java_value_to_apl(const Call& call, jvalue value, const std::string& notation, uint8_t* area, int64_t ws_free,
                      int return_flags);
// Converts a Java array of the type `notation` into a result record.
int java_array_to_apl(const Call& call, jarray array, const std::string& notation, uint8_t* area, int64_t ws_free);
// The characters of a Java string as a character vector.
int java_string_to_apl(const Call& call, jstring text, uint8_t* area, int64_t ws_free);

// Writes an object-reference scalar.
void return_object_scalar(uint8_t* area, jobject handle);
// A new global reference (null stays null); 0, or 12 after reporting.
int new_global(const Call& call, jobject obj, jobject& global, const char* message);

}  // namespace java_bridge
