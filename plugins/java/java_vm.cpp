// The Java bridge's virtual machine: the per-task state (Open, Close), the
// settings (Setup), the start of the one virtual machine of the process or
// the attachment of the task's thread to it, the error texts of failed
// JNI steps and the last exception (LastException).
//
// The machine library is the "vm" setting, or else the default Java of the
// system: $JAVA_HOME, then /usr/lib/jvm/default-java, then the `java`
// program on PATH.  It is loaded with dlopen, never linked, and the
// machine is never destroyed.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/apl_chars.h"
#include "plugins/java/java_bridge.h"

namespace java_bridge {

// Set once creation succeeds and kept when a task closes, so the next task attaches to this
// machine instead of creating a second one.
JavaVM* process_vm = nullptr;
// True from the moment a task creates or attaches to the machine until its Close. While it is
// true, a state without a machine of its own is refused.
bool vm_in_use = false;
// Shared by two writers: the machine's output hook appends to it, and report_java_error empties it
// and puts the exception's description there.
char jvm_output[TEXT_BYTES];
char last_exception_text[TEXT_BYTES];
// A global reference owned by the bridge: report_java_error replaces it, deleting the old one
// first, and Close deletes it.
jobject last_exception = nullptr;
jobject path_object = nullptr;

namespace {

constexpr int INTERFACE_VERSION = KOVA_BRIDGE_VERSION;
// Characters in one setting text; the buffers that receive it have one more byte for the
// terminating null.
constexpr size_t SETTING_LIMIT = 1024;
constexpr size_t LIBRARY_PATH_BYTES = 999;
constexpr int OPTION_LIMIT = 98;
constexpr size_t MESSAGE_LIMIT = 246;
constexpr size_t DESCRIPTION_LIMIT = 245;
constexpr const char* LIBRARY_IN_HOME = "/lib/server/libjvm.so";
constexpr const char* DEFAULT_JAVA_HOME = "/usr/lib/jvm/default-java";

const char* const MSG_IN_USE = "Java Virtual Machine (JVM) is already in use by another APL task";
// The %c is filled with the host form of the APL quad character when the message is built, so this
// text serves as a format and must keep exactly one conversion.
const char* const MSG_CANNOT_LOCATE = "Cannot locate Java Virtual Machine (JVM) library. Use %cSETUP to specify VM";
const char* const MSG_CANNOT_LOAD = "Cannot load Java Virtual Machine (JVM) library";
const char* const MSG_CANNOT_CREATE = "Cannot create Java Virtual Machine (JVM)";
const char* const MSG_FIXED = "Values cannot be changed after the Java Virtual Machine (JVM) has been loaded";
const char* const MSG_NO_MEMORY = "Out of memory";
const char* const NOT_SET = "<Not set>";

bool is_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The machine library of a Java home folder, when it is there.
bool library_in_home(const std::string& home, char* buffer, size_t size) {
    // A path that would not fit together with its terminating null counts as not found, which
    // makes the strcpy below fit. The buffer is untouched on failure, so the caller can try the
    // next home.
    std::string path = home + LIBRARY_IN_HOME;
    if (home.empty() || !is_file(path) || path.size() >= size) return false;
    std::strcpy(buffer, path.c_str());
    return true;
}

// The default machine library of the system (in place of the registry):
// 0 with the path, 68 when there is none.
int find_default_jvm_library(char* buffer, size_t size) {
    // A JAVA_HOME that is set but holds no machine library does not end the search; the next
    // places are still tried.
    if (const char* home = std::getenv("JAVA_HOME"); home && library_in_home(home, buffer, size)) return KOVA_OK;
    if (library_in_home(DEFAULT_JAVA_HOME, buffer, size)) return KOVA_OK;
    const char* path = std::getenv("PATH");
    for (std::string rest = path ? path : ""; !rest.empty();) {
        // Takes one PATH entry per turn: "/a:/b" gives "/a" and leaves "/b", then the missing
        // colon makes the rest empty and ends the loop. An empty entry before a colon stands for
        // the current folder.
        size_t colon = rest.find(':');
        std::string folder = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        std::string program = (folder.empty() ? std::string(".") : folder) + "/java";
        if (access(program.c_str(), X_OK) != 0) continue;
        // The program on PATH is often a symbolic link, so its real location is needed to find the
        // home around it. realpath allocates the result, which is freed here.
        char* real = realpath(program.c_str(), nullptr);
        if (!real) continue;
        std::string resolved = real;
        std::free(real);
        size_t bin = resolved.rfind("/bin/java");
        // The 9 is the length of "/bin/java", so the match must end the path. For
        // "/opt/jdk/bin/java" bin is 8, 8 + 9 is the full length 17, and the home is "/opt/jdk".
        if (bin != std::string::npos && bin + 9 == resolved.size() &&
            library_in_home(resolved.substr(0, bin), buffer, size))
            return KOVA_OK;
    }
    return KOVA_ERR_FILE_IO;
}

// The machine's formatted output, gathered behind what is already held.
jint JNICALL jvm_output_hook(FILE*, const char* format, va_list args) {
    // Appends at the current end and cuts what does not fit; once the buffer is full, further
    // output is dropped. vsnprintf returns the uncut length, and a formatting error is reported to
    // the machine as 0 characters.
    size_t used = std::strlen(jvm_output);
    if (used >= TEXT_BYTES - 1) return 0;
    int n = std::vsnprintf(jvm_output + used, TEXT_BYTES - used, format, args);
    return n < 0 ? 0 : n;
}

void set_message(const char* text, char* errmsg, const _ExportedProcs* procs) {
    report_error(text, errmsg, procs);
}

using CreateJavaVM = jint(JNICALL*)(JavaVM**, void**, void*);

// Creates the process's machine with the task's settings; false after
// writing the message.
bool create_java_vm(JavaBridgeState* state, const _ExportedProcs* procs, char* errmsg) {
    char library[LIBRARY_PATH_BYTES + 1];
    if (state->vm_library) {
        std::snprintf(library, sizeof library, "%s", state->vm_library);
    } else if (find_default_jvm_library(library, sizeof library) != KOVA_OK) {
        char text[TEXT_BYTES];
        std::snprintf(text, sizeof text, MSG_CANNOT_LOCATE, procs->apl_to_host_char(APL_QUAD));
        set_message(text, errmsg, procs);
        return false;
    }
    // RTLD_NOW makes unresolved symbols fail here, where a message can be given, and RTLD_GLOBAL
    // offers the library's symbols to libraries loaded later.
    void* handle = dlopen(library, RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        std::string text = std::string(MSG_CANNOT_LOAD) + " \"" + library + "\"";
        set_message(text.c_str(), errmsg, procs);
        return false;
    }
    auto create = reinterpret_cast<CreateJavaVM>(dlsym(handle, "JNI_CreateJavaVM"));
    if (!create) {
        set_message(MSG_CANNOT_CREATE, errmsg, procs);
        return false;
    }
    // The machine leaves the interrupt, termination and hang-up signals to
    // the engine (-Xrs): an attention must not end the process.
    std::vector<std::string> texts;
    texts.push_back(std::string("-Djava.class.path=") + (state->class_path ? state->class_path : "."));
    texts.push_back("-Xrs");
    int count = 0;
    // The options lie one after another, each ended by a null, with an empty string as the end
    // mark. With "-Xmx1g" and "-ea" the pointer moves by 7, then by 4, and stops on the final
    // null.
    for (const char* o = state->vm_options; o && *o && count < OPTION_LIMIT; o += std::strlen(o) + 1, ++count)
        texts.push_back(o);
    // One extra slot takes the output hook. The pointers are taken after the last push_back
    // because a growing vector moves its strings, and texts must live until the create call
    // returns.
    std::vector<JavaVMOption> options(texts.size() + 1);
    for (size_t i = 0; i < texts.size(); ++i) options[i].optionString = texts[i].data();
    options.back().optionString = const_cast<char*>("vfprintf");
    // For the "vfprintf" option the machine reads the function from extraInfo, and so sends its
    // messages to jvm_output instead of the standard error stream.
    options.back().extraInfo = reinterpret_cast<void*>(&jvm_output_hook);
    JavaVMInitArgs init{};
    init.version = JNI_VERSION_1_2;
    init.nOptions = jint(options.size());
    init.options = options.data();
    init.ignoreUnrecognized = JNI_TRUE;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    // JNI reports failure with negative codes. The globals and the state are filled after this
    // test, so a failed start leaves the settings changeable and a later call may try again.
    if (create(&vm, reinterpret_cast<void**>(&env), &init) < 0) {
        set_message(MSG_CANNOT_CREATE, errmsg, procs);
        return false;
    }
    process_vm = vm;
    state->vm = vm;
    state->env = env;
    vm_in_use = true;
    return true;
}

// The task's text of a character argument, lower-cased: 0, or an error.
int setting_name(const void* arg, std::string& name, const _ExportedProcs* procs) {
    char text[SETTING_LIMIT + 1];
    if (int rc = get_translated_text<L>(arg, text, SETTING_LIMIT, procs)) return rc;
    name = text;
    // The cast matters for characters above 127: tolower is undefined for negative values, which a
    // signed char would give.
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return KOVA_OK;
}

// A heap copy of a text argument of at most 1024 characters.
int copy_setting(const void* arg, char*& copy, const _ExportedProcs* procs, char* errmsg) {
    char text[SETTING_LIMIT + 1];
    if (int rc = get_translated_text<L>(arg, text, SETTING_LIMIT, procs)) return rc;
    copy = strdup(text);
    if (!copy) {
        set_message(MSG_NO_MEMORY, errmsg, procs);
        return KOVA_ERR_FILE_IO;
    }
    return KOVA_OK;
}

// A nested vector's data is a row of words, each the offset of an item from the start of the whole
// object, so the item's address is the object's base plus word i.
const uint8_t* nested_item(const void* arg, uint64_t i) {
    auto* r = static_cast<const uint8_t*>(arg);
    return r + wsobj_word<L>(r, wsobj_data_offset<L>(1) + L::WORD * i);
}

// Reads a setting.
int read_setting(JavaBridgeState* state, const std::string& name, uint8_t* area, int64_t ws_free,
                 const _ExportedProcs* procs, char* errmsg) {
    if (name == "vm") {
        char library[LIBRARY_PATH_BYTES + 1];
        // Reports the library a start would look for: the task's own setting, else the result of
        // the same search that create_java_vm uses, else a fixed text.
        const char* text = state->vm_library ? state->vm_library
                           : find_default_jvm_library(library, sizeof library) == KOVA_OK ? library
                                                                                          : NOT_SET;
        return return_translated_text<L>(area, text, ws_free, procs);
    }
    if (name == "classpath") return return_translated_text<L>(area, state->class_path ? state->class_path : ".", ws_free, procs);
    if (name == "vmoptions") {
        std::vector<const char*> list;
        for (const char* o = state->vm_options; o && *o; o += std::strlen(o) + 1) list.push_back(o);
        // No option gives an empty text and one option a plain text; a nested vector is built from
        // two options on.
        if (list.size() < 2) return return_translated_text<L>(area, list.empty() ? "" : list[0], ws_free, procs);
        uint64_t n = list.size();
        // The first item begins behind the header and the n offset words. This room is checked
        // here, while each item is checked against what remains behind its own offset.
        uint64_t at = wsobj_data_offset<L>(1) + L::WORD * n;
        if (int64_t(at) > ws_free) return KOVA_ERR_WS_FULL;
        for (uint64_t i = 0; i < n; ++i) {
            wsobj_set_word<L>(area, wsobj_data_offset<L>(1) + L::WORD * i, at);
            if (int rc = return_translated_text<L>(area + at, list[i], ws_free - int64_t(at), procs)) return rc;
            // Moves past the item just written, so that at is the next item's offset and, after
            // the last one, the total length. That is why the header is written last.
            at += wsobj_length<L>(area + at);
        }
        wsobj_write_header<L>(area, at, WSOBJ_NESTED, 1, &n);
        return KOVA_OK;
    }
    if (name == "version") {
        // Asking for the version starts the machine if needed, and from then on change_setting
        // refuses changes for this task.
        if (!start_java_vm(state, procs, errmsg)) return KOVA_ERR_DOMAIN;
        jint version = state->env->GetVersion();
        char text[32];
        // The major number is in the upper 16 bits and the minor in the lower 16: 0x00010008 gives
        // "1.8" and 0x000a0000 gives "10.0".
        std::snprintf(text, sizeof text, "%d.%d", int(version >> 16), int(version & 0xffff));
        return return_translated_text<L>(area, text, ws_free, procs);
    }
    return KOVA_ERR_DOMAIN;
}

// Changes a setting from a nested vector {name, value...}.
int change_setting(JavaBridgeState* state, const void* arg, uint8_t* area, const _ExportedProcs* procs,
                   char* errmsg) {
    uint64_t n = wsobj_axis<L>(arg, 0);
    std::string name;
    // The test for an empty vector must come first, since the other two read item 0. A name that
    // cannot be converted ends as a domain error, whatever the conversion returned.
    if (n == 0 || wsobj_type_word<L>(nested_item(arg, 0)) != WSOBJ_CHAR_VECTOR ||
        setting_name(nested_item(arg, 0), name, procs) != KOVA_OK)
        return KOVA_ERR_DOMAIN;
    // Tested before the name is compared, so once the task has its machine an unknown name gets
    // this message too.
    if (state->vm) {
        set_message(MSG_FIXED, errmsg, procs);
        return KOVA_ERR_DOMAIN;
    }
    if (name == "vm" || name == "classpath") {
        if (n != 2) return KOVA_ERR_LENGTH;
        char* copy = nullptr;
        // The new copy is made before the old value is freed, so a failing conversion leaves the
        // earlier setting in force.
        if (int rc = copy_setting(nested_item(arg, 1), copy, procs, errmsg)) return rc;
        char*& slot = name == "vm" ? state->vm_library : state->class_path;
        std::free(slot);
        slot = copy;
    } else if (name == "vmoptions") {
        if (n < 2) return KOVA_ERR_LENGTH;
        // Builds the form create_java_vm walks: {"vmoptions", "-Xmx1g", "-ea"} becomes 7 + 4 + 1 =
        // 12 bytes. A single empty text makes a block that starts with a null and so reads back as
        // no options.
        std::string block;
        for (uint64_t i = 1; i < n; ++i) {
            char* copy = nullptr;
            int rc = copy_setting(nested_item(arg, i), copy, procs, errmsg);
            if (rc) return rc;
            block += copy;
            block += '\0';
            std::free(copy);
        }
        block += '\0';
        char* options = static_cast<char*>(std::malloc(block.size()));
        if (!options) {
            set_message(MSG_NO_MEMORY, errmsg, procs);
            return KOVA_ERR_FILE_IO;
        }
        // Copied by size, since a string copy would stop at the null behind the first option. The
        // old block is freed after this, when nothing can fail any more.
        std::memcpy(options, block.data(), block.size());
        std::free(state->vm_options);
        state->vm_options = options;
    } else {
        return KOVA_ERR_DOMAIN;
    }
    return return_empty_matrix<L>(area);
}

}  // namespace

// Must run before a call uses state->env. It refreshes a task that already has the machine,
// attaches a new task to a free one, or creates the first; null means the call cannot go on.
JavaBridgeState* start_java_vm(JavaBridgeState* state, const _ExportedProcs* procs, char* errmsg) {
    if (!state) return nullptr;
    if (state->vm) {
        // The task's thread stays attached from its first call to Close.
        void* env = nullptr;
        // A JNIEnv belongs to one thread, so it is fetched anew on each call. GetEnv succeeds for
        // a thread already attached, and attaching is the fallback.
        if (state->vm->GetEnv(&env, JNI_VERSION_1_2) != JNI_OK &&
            state->vm->AttachCurrentThread(&env, nullptr) != JNI_OK)
            return nullptr;
        state->env = static_cast<JNIEnv*>(env);
        return state;
    }
    if (process_vm) {
        // This state has no machine yet, so a machine in use here belongs to another task.
        if (vm_in_use) {
            set_message(MSG_IN_USE, errmsg, procs);
            return nullptr;
        }
        void* env = nullptr;
        if (process_vm->AttachCurrentThread(&env, nullptr) != JNI_OK) {
            set_message(MSG_CANNOT_CREATE, errmsg, procs);
            return nullptr;
        }
        // The machine runs on with the options it was created with; the settings of a task that
        // attaches play no part.
        state->vm = process_vm;
        state->env = static_cast<JNIEnv*>(env);
        vm_in_use = true;
        return state;
    }
    return create_java_vm(state, procs, errmsg) ? state : nullptr;
}

// Hands the code back so that a caller can report and return in one statement.
int report_message(const Call& call, const char* message, int code) {
    report_error(message, call.errmsg, call.procs);
    return code;
}

// Call it right after the failed JNI step, while its exception is still pending. Without a pending
// exception the plain message is reported and the last exception stays as it was.
int report_java_error(const Call& call, const char* message) {
    std::string text(message, strnlen(message, MESSAGE_LIMIT));
    JNIEnv* env = call.env;
    if (env && env->ExceptionCheck()) {
        jthrowable exception = env->ExceptionOccurred();
        // Must come before the calls below, because JNI does not allow looking up classes or
        // calling methods while an exception is pending.
        env->ExceptionClear();
        // The description is what the machine prints for an uncaught
        // exception's first line: the exception's toString().
        jvm_output[0] = 0;
        jclass object_class = env->FindClass("java/lang/Object");
        // The method is looked up on Object, but the call is virtual and runs the exception
        // class's own toString.
        jmethodID to_string = object_class ? env->GetMethodID(object_class, "toString", "()Ljava/lang/String;") : nullptr;
        auto described = to_string ? static_cast<jstring>(env->CallObjectMethod(exception, to_string)) : nullptr;
        // toString can itself throw. Then the description stays empty, the new exception is
        // cleared below, and the message goes out without the "JVM:" part.
        if (described && !env->ExceptionCheck()) {
            const char* chars = env->GetStringUTFChars(described, nullptr);
            if (chars) {
                std::snprintf(jvm_output, TEXT_BYTES, "%s", chars);
                env->ReleaseStringUTFChars(described, chars);
            }
        }
        env->ExceptionClear();
        if (jvm_output[0]) {
            text += "\rJVM: ";
            // The 6 is the length of "\rJVM: ", so the message and the description together keep
            // to 245 characters. A message of 40 leaves room for 205; one of 245 or more leaves
            // none.
            size_t room = DESCRIPTION_LIMIT - std::min(text.size() - 6, DESCRIPTION_LIMIT);
            std::string printed;
            for (const char* p = jvm_output; *p && printed.size() < room; ++p) {
                // Line ends become a single carriage return: for "\r\n" the pointer skips to the
                // "\n", which is then written as "\r".
                if (*p == '\r' && p[1] == '\n') ++p;
                printed += *p == '\n' ? '\r' : *p;
            }
            text += printed;
        }
        // Keeps the description with its own line ends and without the cut made for the message,
        // for LastException to return.
        std::memcpy(last_exception_text, jvm_output, TEXT_BYTES);
        if (last_exception) env->DeleteGlobalRef(last_exception);
        // The reference from ExceptionOccurred is local and ends with the native call, so a global
        // one is needed to keep the exception for later calls.
        last_exception = env->NewGlobalRef(exception);
        env->ExceptionClear();
    }
    report_error(text.c_str(), call.errmsg, call.procs);
    return KOVA_ERR_DOMAIN;
}

// Writes a scalar whose single data word is the reference itself; a null reference is stored as 0.
// No new reference is made here, so the caller passes one that outlives the call.
void return_object_scalar(uint8_t* area, jobject handle) {
    wsobj_write_header<L>(area, wsobj_data_offset<L>(0) + L::WORD, WSOBJ_OBJECT, 0, nullptr);
    wsobj_set_word<L>(area, wsobj_data_offset<L>(0), reinterpret_cast<uint64_t>(handle));
}

int new_global(const Call& call, jobject obj, jobject& global, const char* message) {
    global = nullptr;
    // A null object is a valid result, not a failure: global stays null and the code is OK.
    if (!obj) return KOVA_OK;
    global = call.env->NewGlobalRef(obj);
    return global ? KOVA_OK : report_java_error(call, message);
}

}  // namespace java_bridge

using namespace java_bridge;

// C linkage keeps the names unmangled and default visibility exports them, so that they can be
// found by name in the loaded library.
#define KOVA_EXPORT extern "C" __attribute__((visibility("default")))

KOVA_EXPORT int KOVAObj_Open(void** arch_if_ptr, int* version_ptr) {
    return guarded(nullptr, nullptr, [&] {
        *version_ptr = INTERFACE_VERSION;
        // Output is discarded only while no task holds the machine, so opening a second task does
        // not wipe what the first one's machine printed.
        if (!vm_in_use) jvm_output[0] = 0;
        // The zeroed memory is the starting state: a null vm means not started, and null settings
        // mean that the defaults apply.
        auto* state = static_cast<JavaBridgeState*>(std::calloc(1, sizeof(JavaBridgeState)));
        if (!state) return int(KOVA_ERR_FILE_IO);
        *arch_if_ptr = state;
        last_exception_text[0] = 0;
        last_exception = nullptr;
        path_object = nullptr;
        return int(KOVA_OK);
    });
}

KOVA_EXPORT int KOVAObj_Close(void** arch_if_ptr) {
    return guarded(nullptr, nullptr, [&] {
        auto* state = static_cast<JavaBridgeState*>(*arch_if_ptr);
        // The pointer is set to null at the end of Close, so closing again does nothing.
        if (!state) return int(KOVA_OK);
        // A task that never started or attached to the machine skips this part and leaves
        // vm_in_use as it is.
        if (state->vm && state->vm == process_vm) {
            void* env = nullptr;
            // Global references are deleted through the thread's environment, so this must happen
            // before the thread is detached.
            if (process_vm->GetEnv(&env, JNI_VERSION_1_2) == JNI_OK) {
                auto* e = static_cast<JNIEnv*>(env);
                if (last_exception) e->DeleteGlobalRef(last_exception);
                if (path_object) e->DeleteGlobalRef(path_object);
            }
            process_vm->DetachCurrentThread();
            vm_in_use = false;
        }
        // Settings never given are null, which free accepts.
        std::free(state->vm_library);
        std::free(state->class_path);
        std::free(state->vm_options);
        std::free(state);
        *arch_if_ptr = nullptr;
        last_exception_text[0] = 0;
        last_exception = nullptr;
        path_object = nullptr;
        return int(KOVA_OK);
    });
}

KOVA_EXPORT int KOVAObj_Setup(void* arch_if, const wsobj* arg, wsobj* result_area, int64_t ws_free,
                              const _ExportedProcs* procs, char* errmsg) {
    return guarded(procs, errmsg, [&] {
        auto* state = static_cast<JavaBridgeState*>(arch_if);
        auto* area = reinterpret_cast<uint8_t*>(result_area);
        if (!state) return int(KOVA_ERR_DOMAIN);
        // The argument's form selects the action: a character vector names a setting to read, a
        // nested vector changes one, and anything else is a domain error.
        uint32_t type_word = wsobj_type_word<L>(arg);
        if (type_word == WSOBJ_CHAR_VECTOR) {
            std::string name;
            if (int rc = setting_name(arg, name, procs)) return rc;
            return read_setting(state, name, area, ws_free, procs, errmsg);
        }
        if (type_word == WSOBJ_NESTED_VECTOR) return change_setting(state, arg, area, procs, errmsg);
        return int(KOVA_ERR_DOMAIN);
    });
}

KOVA_EXPORT int KOVAObj_LastException(void* arch_if, const wsobj* arg, wsobj* result_area, int64_t ws_free,
                                      const _ExportedProcs* procs, char* errmsg) {
    return guarded(procs, errmsg, [&] {
        auto* area = reinterpret_cast<uint8_t*>(result_area);
        L::Integer which = 0;
        int64_t received = 0;
        if (get_n_integers<L>(arg, &which, 1, &received) != KOVA_OK || received != 1) return int(KOVA_ERR_DOMAIN);
        // The text is held by the bridge itself, so 0 works without starting a machine; it is
        // empty when no exception has been recorded.
        if (which == 0) return return_translated_text<L>(area, last_exception_text, ws_free, procs);
        if (which != 1) return int(KOVA_ERR_DOMAIN);
        auto* state = start_java_vm(static_cast<JavaBridgeState*>(arch_if), procs, errmsg);
        if (!state) return int(KOVA_ERR_DOMAIN);
        // The result gets a reference of its own, so it stays valid when the next exception makes
        // the bridge delete last_exception. Without an exception the handle is null.
        jobject handle = last_exception ? state->env->NewGlobalRef(last_exception) : nullptr;
        return_object_scalar(area, handle);
        return int(KOVA_OK);
    });
}
