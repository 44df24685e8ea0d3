// The Java bridge's objects: classes found by name or handle, instances
// constructed, fields read and written (also along dotted paths), methods
// chosen among overloads and called, member lists, text forms, class
// names, base classes, copies, class references and unboxing.  All Java
// work goes through JNI and reflection; handles are global references.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "plugins/java/java_bridge.h"

namespace java_bridge {

namespace {

// The longest class name text accepted. The buffers that use it are one char larger, to leave room
// for the terminating null.
constexpr size_t NAME_LIMIT = 1024;
// Taken off the free workspace before it is halved in describe_class_members: with 10100 bytes
// free, each half is 5000.
constexpr int64_t TEXT_RESERVE = 100;
// A request to the machine for local reference slots, not a cap on the number of members. The
// listing loop deletes its references as it goes, so a class with hundreds of methods still fits.
constexpr jint LISTING_CAPACITY = 50;

// Starts a call: the task holds the machine and nothing is pending.
bool begin_call(void* arch_if, const _ExportedProcs* procs, char* errmsg, Call& call) {
    // A null state means that the machine could not be had. Callers turn the false result into a
    // domain error and must not touch call.env, because call has not been filled in.
    auto* state = start_java_vm(static_cast<JavaBridgeState*>(arch_if), procs, errmsg);
    if (!state) return false;
    call = Call{state, state->env, procs, errmsg};
    // An exception left over from earlier work would make most JNI calls illegal, and the
    // ExceptionCheck tests below would take it for a failure of this call.
    call.env->ExceptionClear();
    return true;
}

uint8_t* bytes(wsobj* r) { return reinterpret_cast<uint8_t*>(r); }
const uint8_t* bytes(const wsobj* r) { return reinterpret_cast<const uint8_t*>(r); }

// Items of a nested vector are stored as offsets from the start of the whole record, so the word
// read from slot i is added to r itself. The data offset used is that of rank 1; callers check
// first that the record is a vector with at least i + 1 items.
const uint8_t* nested_item(const uint8_t* r, uint64_t i) {
    return r + wsobj_word<L>(r, wsobj_data_offset<L>(1) + L::WORD * i);
}

// A class by its dotted or slashed name; null (exception cleared) when
// there is none.
jclass find_class(const Call& call, std::string name) {
    // FindClass wants slashes, so java.lang.String becomes java/lang/String. The name is taken by
    // value, which leaves the caller's text unchanged for later use.
    std::replace(name.begin(), name.end(), '.', '/');
    jclass cls = call.env->FindClass(name.c_str());
    // A failed FindClass leaves an exception pending. It is cleared here so that a null result is
    // a plain answer and the caller may go on making JNI calls.
    if (!cls) call.env->ExceptionClear();
    return cls;
}

// The class name of a character argument: 0, or 20, 16 or 12.
int class_name_text(const Call& call, const uint8_t* arg, std::string& name) {
    // The type is tested before translation so that numeric or nested arguments give a domain
    // error. Other nonzero codes come straight from get_translated_text, and name is then left as
    // it was.
    if (wsobj_type<L>(arg) != WSOBJ_CHAR) return KOVA_ERR_DOMAIN;
    char text[NAME_LIMIT + 1];
    if (int rc = get_translated_text<L>(arg, text, NAME_LIMIT, call.procs)) return rc;
    name = text;
    return KOVA_OK;
}

// Whether a handle designates a class (JNI takes any other object for a
// class as a fatal error).
bool is_class(const Call& call, jobject obj) {
    jclass class_class = call.env->FindClass("java/lang/Class");
    // The test for null has to come first: JNI's IsInstanceOf answers true for a null reference
    // whatever the class, so a null handle would otherwise pass as a class.
    bool yes = obj && class_class && call.env->IsInstanceOf(obj, class_class);
    call.env->DeleteLocalRef(class_class);
    return yes;
}

// The class of a handle: the class itself for a class reference.
jclass class_of(const Call& call, jobject obj, bool is_class_ref) {
    // NewLocalRef makes both branches yield a fresh local reference, so the caller can treat the
    // result alike. When the flag is set but the handle is not a class, the object's own class is
    // used instead of handing JNI a wrong cast.
    jclass cls = is_class_ref && is_class(call, obj) ? static_cast<jclass>(call.env->NewLocalRef(obj))
                                                      : call.env->GetObjectClass(obj);
    if (!cls) report_java_error(call, "Cannot get JNI class");
    return cls;
}

jstring new_java_string(const Call& call, const char* text) {
    jstring s = call.env->NewStringUTF(text);
    // NewStringUTF leaves an exception pending when it fails. Clearing it makes null the sole sign
    // of failure for the caller.
    if (!s) call.env->ExceptionClear();
    return s;
}

// The public field of a class by name, or null (the lookup's exception
// cleared).
jobject public_field(const Call& call, jclass cls, const char* name) {
    JNIEnv* env = call.env;
    // cls is treated here as an object, an instance of java.lang.Class, so its own object class
    // supplies getField. The reflective lookup also finds inherited public fields, and needs no
    // type signature, which the caller does not know.
    jmethodID get_field = env->GetMethodID(env->GetObjectClass(cls), "getField",
                                           "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
    jstring text = new_java_string(call, name);
    if (!get_field || !text) {
        env->ExceptionClear();
        return nullptr;
    }
    jobject field = env->CallObjectMethod(cls, get_field, text);
    // getField throws when there is no such public field. That is an ordinary outcome here:
    // resolve_member_path and KOVAObj_GetProperty take null as the cue to try a method of the same
    // name.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return nullptr;
    }
    return field;
}

// The notation of a field's type.
int field_type(const Call& call, jobject field, std::string& notation) {
    JNIEnv* env = call.env;
    jmethodID get_type = env->GetMethodID(env->GetObjectClass(field), "getType", "()Ljava/lang/Class;");
    if (!get_type) return report_java_error(call, "Cannot find getType() method");
    // The result is the declared type of the field, not the class of the value it holds now: a
    // field declared Object that holds a String gives Ljava.lang.Object;.
    auto type = static_cast<jclass>(env->CallObjectMethod(field, get_type));
    if (!type || env->ExceptionCheck()) return report_java_error(call, "Cannot call getType() method");
    return java_type_name(call, type, notation);
}

// A field's value on an object (unboxed for a primitive type).
int read_field(const Call& call, jobject field, jobject obj, jvalue& value, std::string& notation) {
    JNIEnv* env = call.env;
    if (int rc = field_type(call, field, notation)) return rc;
    jmethodID get = env->GetMethodID(env->GetObjectClass(field), "get", "(Ljava/lang/Object;)Ljava/lang/Object;");
    if (!get) return report_java_error(call, "Cannot find get() method");
    // Field.get ignores obj for a static field. For an instance field reached through a class
    // reference, obj is the class object, not an instance of the declaring class, so Java throws
    // and the check below reports it.
    jobject boxed = env->CallObjectMethod(field, get, obj);
    if (env->ExceptionCheck()) return report_java_error(call, "Cannot call get() method");
    value.l = boxed;
    // A notation of one character is a primitive, since reference types start with L or [ and are
    // longer. Field.get wraps primitives, so an int field comes back as an Integer and is
    // unwrapped into value.i; for other types value.l already holds the answer.
    if (notation.size() == 1) return unbox_primitive(call, boxed, notation[0], value);
    return KOVA_OK;
}

bool is_public(const MethodInfo& m) { return m.modifiers & MODIFIER_PUBLIC; }
bool is_static(const MethodInfo& m) { return m.modifiers & MODIFIER_STATIC; }

// Calls a chosen method: statically on the class, or on the object.
int invoke(const Call& call, const MethodInfo& m, jclass cls, jobject obj, const jvalue* args, jvalue& result) {
    JNIEnv* env = call.env;
    // The first letter of the return type picks the JNI call, which must agree with the method's
    // real return type. For (I)J the letter is J and the long variant runs; L and [ both fall to
    // the default, the object variant.
    char letter = return_type(m.signature)[0];
    bool st = is_static(m);
    jmethodID id = m.method_id;
    // Clearing the widest member first gives a void method a defined result, as its case stores
    // nothing.
    result.j = 0;
    switch (letter) {
    case 'Z': result.z = st ? env->CallStaticBooleanMethodA(cls, id, args) : env->CallBooleanMethodA(obj, id, args); break;
    case 'B': result.b = st ? env->CallStaticByteMethodA(cls, id, args) : env->CallByteMethodA(obj, id, args); break;
    case 'C': result.c = st ? env->CallStaticCharMethodA(cls, id, args) : env->CallCharMethodA(obj, id, args); break;
    case 'S': result.s = st ? env->CallStaticShortMethodA(cls, id, args) : env->CallShortMethodA(obj, id, args); break;
    case 'I': result.i = st ? env->CallStaticIntMethodA(cls, id, args) : env->CallIntMethodA(obj, id, args); break;
    case 'J': result.j = st ? env->CallStaticLongMethodA(cls, id, args) : env->CallLongMethodA(obj, id, args); break;
    case 'F': result.f = st ? env->CallStaticFloatMethodA(cls, id, args) : env->CallFloatMethodA(obj, id, args); break;
    case 'D': result.d = st ? env->CallStaticDoubleMethodA(cls, id, args) : env->CallDoubleMethodA(obj, id, args); break;
    case 'V':
        if (st) env->CallStaticVoidMethodA(cls, id, args);
        else env->CallVoidMethodA(obj, id, args);
        break;
    default: result.l = st ? env->CallStaticObjectMethodA(cls, id, args) : env->CallObjectMethodA(obj, id, args); break;
    }
    // JNI leaves the returned value undefined when the method threw, so result may be used only
    // when this returns 0.
    return env->ExceptionCheck() ? report_java_error(call, "Cannot call method") : KOVA_OK;
}

// The overload rule: passes 0, 1 and 2; in each the public candidates (the
// static ones only when `statics_only`) in the class's order; the first
// that accepts the arguments wins.  0 with the choice, REFUSED, or an error.
int choose(const Call& call, const std::vector<MethodInfo>& methods, const uint8_t* args, bool skip_first,
           bool statics_only, const MethodInfo*& chosen, jvalue* values) {
    // The pass is the outer loop, so a candidate accepted in an early pass beats one that stands
    // before it in the list but needs a later pass. With (I)V listed before (D)V, if pass 0
    // refuses both and pass 1 accepts only (D)V, then (D)V is chosen even if pass 2 would have
    // taken (I)V.
    for (int pass = 0; pass <= 2; ++pass) {
        for (const MethodInfo& m : methods) {
            if (!is_public(m) || (statics_only && !is_static(m))) continue;
            int rc = match_arguments_to_signature(call, m, args, skip_first, pass, values);
            // REFUSED means this candidate does not fit and the search goes on; any other nonzero
            // code ends the whole search. Each attempt is handed the same values array, so its
            // contents count only after a return of 0.
            if (rc == REFUSED) continue;
            if (rc) return rc;
            // The pointer refers into the caller's vector, which must stay alive and unchanged
            // until the method has been called and its return type read.
            chosen = &m;
            return KOVA_OK;
        }
    }
    // Also the result for an empty list, so callers that do not test for missing methods still get
    // a refusal.
    return REFUSED;
}

// Follows a dotted member path from `current`; `name` is left at the last
// member's name.
int resolve_member_path(const Call& call, jobject& current, bool& is_class_ref, const char*& name) {
    JNIEnv* env = call.env;
    // Each round consumes one part. For a.b.c the rounds handle a and then b, and name ends up
    // pointing at c inside the caller's string; a name without a dot skips the loop and leaves
    // current and is_class_ref as they were.
    while (const char* dot = std::strchr(name, '.')) {
        std::string part(name, dot);
        jclass cls = class_of(call, current, is_class_ref);
        if (!cls) return KOVA_ERR_DOMAIN;
        // A field takes precedence over a method of the same name, the same order that
        // KOVAObj_GetProperty uses for the last name.
        if (jobject field = public_field(call, cls, part.c_str())) {
            jvalue value;
            std::string notation;
            if (int rc = read_field(call, field, current, value, notation)) return rc;
            // A primitive or a null in the middle of a path has no members to go on with, so the
            // rest of the path cannot be followed.
            if (notation.size() == 1 || !value.l) return KOVA_ERR_DOMAIN;
            // This is a local reference, kept alive by the frame that the entry point opened. It
            // must not be used after that call ends.
            current = value.l;
        } else {
            std::vector<MethodInfo> methods;
            if (int rc = find_methods_by_name(call, cls, part.c_str(), false, methods)) return rc;
            auto m = std::find_if(methods.begin(), methods.end(), [&](const MethodInfo& c) {
                return is_public(c) && c.signature.compare(0, 3, "()L") == 0 && (!is_class_ref || is_static(c));
            });
            if (m == methods.end()) return KOVA_ERR_DOMAIN;
            jvalue result;
            if (int rc = invoke(call, *m, cls, current, nullptr, result)) return rc;
            jobject global = result.l ? env->NewGlobalRef(result.l) : nullptr;
            if (!global) return report_java_error(call, "Cannot allocate global reference");
            // The former path object may be the very one the method was just called on, so it is
            // released only after the call has finished and the new global reference exists.
            if (path_object) env->DeleteGlobalRef(path_object);
            path_object = global;
            current = global;
        }
        // After the first step current is an object that was reached, so later parts are looked up
        // among its members, static or not.
        is_class_ref = false;
        name = dot + 1;
    }
    return KOVA_OK;
}

// A method call on a resolved object.
int run_method(const Call& call, jobject obj, bool is_class_ref, const char* name, const uint8_t* args,
               uint8_t* area, int64_t ws_free, int return_flags) {
    jclass cls = class_of(call, obj, is_class_ref);
    if (!cls) return KOVA_ERR_DOMAIN;
    // The list must outlive choose and invoke, because chosen points into it.
    std::vector<MethodInfo> methods;
    if (int rc = find_methods_by_name(call, cls, name, false, methods)) return rc;
    // An unknown name is told apart here from arguments that do not fit, which gives the user a
    // more precise message.
    if (methods.empty()) return report_java_error(call, "Cannot find method");
    const MethodInfo* chosen = nullptr;
    jvalue values[PARAMETER_LIMIT];
    // Members of a class reference are its static members.
    int rc = choose(call, methods, args, false, is_class_ref, chosen, values);
    if (rc == REFUSED) {
        // The message depends on the candidates. With several overloads it blames the conversion.
        // With a single method it says either that none are taken, that the conversion failed, or,
        // when the argument is absent or empty, that arguments are expected.
        bool given = args && wsobj_count<L>(args) != 0;
        const char* message = methods.size() > 1               ? "Cannot convert APL arguments for method call"
                              : methods[0].param_count == 0 ? "Method does not take any arguments"
                              : given                        ? "Cannot convert APL arguments for method call"
                                                             : "Method expects arguments";
        return report_message(call, message, KOVA_ERR_DOMAIN);
    }
    if (rc) return rc;
    jvalue result;
    if (int e = invoke(call, *chosen, cls, obj, values, result)) return e;
    // The result is converted by the declared return type taken from the signature, so a method
    // declared to return Object is converted as Object whatever it actually returned.
    return java_value_to_apl(call, result, return_type(chosen->signature), area, ws_free, return_flags);
}

// A new global reference written as an object-reference scalar.
int return_new_reference(const Call& call, jobject obj, uint8_t* area, const char* message) {
    jobject global;
    // The handle goes back to the interpreter and must outlive this call's local frame, hence a
    // global reference. It is held until KOVAObj_Delete is called on it.
    if (int rc = new_global(call, obj, global, message)) return rc;
    return_object_scalar(area, global);
    return KOVA_OK;
}

// Calls a no-argument method on the class of a handle.
jobject call_on_class(const Call& call, jclass cls, const char* name, const char* signature, const char* find_message,
                      const char* call_message, int& rc) {
    JNIEnv* env = call.env;
    rc = KOVA_OK;
    // Looking in the object class of cls finds methods of java.lang.Class, such as getName, rather
    // than methods of the class that cls stands for.
    jmethodID id = env->GetMethodID(env->GetObjectClass(cls), name, signature);
    if (!id) {
        rc = report_java_error(call, find_message);
        return nullptr;
    }
    jobject result = env->CallObjectMethod(cls, id);
    // Success is signalled by rc alone. A method that returns null without throwing gives null
    // with rc 0, as getSuperclass does for java.lang.Object, so callers must look at both.
    if (env->ExceptionCheck()) rc = report_java_error(call, call_message);
    return result;
}

// --- member lists ----------------------------------------------------------

bool identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// The one-line description of a member from its toString().
std::string describe(std::string text, size_t& name_at) {
    // The order of the prefixes matters, as each is tested once at the front: "public final
    // native" loses all three words, but "public static final" loses just the first, because
    // static then stands in the way.
    for (const char* prefix : {"public ", "final ", "native "})
        if (text.compare(0, std::strlen(prefix), prefix) == 0) text.erase(0, std::strlen(prefix));
    // Cutting after the closing parenthesis drops a throws clause. A field has no parenthesis and
    // stays whole.
    if (size_t close = text.find(')'); close != std::string::npos) text.erase(close + 1);
    size_t open = text.find('(');
    size_t end = open == std::string::npos ? text.size() : open;
    size_t start = end;
    while (start > 0 && identifier_char(text[start - 1])) --start;
    // The qualifier before the name is removed back to the preceding blank. "static int
    // java.lang.Integer.parseInt(java.lang.String)" becomes "static int
    // parseInt(java.lang.String)" with name_at 11; parameter types keep their packages. A
    // constructor such as "java.lang.Object()" becomes "Object()" with name_at 0.
    if (start > 0 && text[start - 1] == '.') {
        size_t qualified = start - 1;
        while (qualified > 0 && text[qualified - 1] != ' ') --qualified;
        text.erase(qualified, start - qualified);
        start = qualified;
    }
    name_at = start;
    return text;
}

// The casts to unsigned char are needed because tolower is undefined for negative values, which
// plain char can hold for bytes above 127. Names that differ in case alone compare as equal.
bool less_ignoring_case(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

int describe_class_members(bool descriptions, void* arch_if, jobject obj, bool is_class_ref, int code,
                           uint8_t* area, int64_t ws_free, const _ExportedProcs* procs, char* errmsg) {
    Call call;
    // A null handle is turned away before the machine is asked for. The frame comes after
    // begin_call because it needs call.env.
    if (!obj || !begin_call(arch_if, procs, errmsg, call)) return KOVA_ERR_DOMAIN;
    LocalFrame frame(call.env);
    JNIEnv* env = call.env;
    // One half bounds the collected texts and also the finished matrix. Even an empty listing
    // needs a half greater than 100, so a very small or negative amount of free space ends in
    // workspace full.
    int64_t half = (ws_free - TEXT_RESERVE) / 2;
    jclass cls = class_of(call, obj, is_class_ref);
    if (!cls) return KOVA_ERR_DOMAIN;
    if (env->EnsureLocalCapacity(LISTING_CAPACITY) != 0) return KOVA_ERR_DOMAIN;
    struct Listing {
        int bit;
        const char* method;
        const char* signature;
    };
    const Listing listings[] = {{KOVA_MEMBERS_FIELDS, "getFields", "()[Ljava/lang/reflect/Field;"},
                                {KOVA_MEMBERS_METHODS, "getMethods", "()[Ljava/lang/reflect/Method;"},
                                {KOVA_MEMBERS_CONSTRUCTORS, "getConstructors", "()[Ljava/lang/reflect/Constructor;"}};
    struct Entry {
        std::string text;
        size_t name_at;
    };
    std::vector<Entry> entries;
    int64_t stored = 0;
    // code is a set of bits, so fields, methods and constructors can be asked for together. They
    // are gathered into one list and then sorted as a whole.
    for (const Listing& l : listings) {
        if (!(code & l.bit)) continue;
        char message[80];
        // The listing methods belong to java.lang.Class, so they are looked up on the object class
        // of cls and called with cls as the receiver.
        jmethodID list_id = env->GetMethodID(env->GetObjectClass(cls), l.method, l.signature);
        if (!list_id) {
            std::snprintf(message, sizeof message, "Cannot find %s() method", l.method);
            return report_java_error(call, message);
        }
        auto members = static_cast<jobjectArray>(env->CallObjectMethod(cls, list_id));
        if (!members || env->ExceptionCheck()) {
            std::snprintf(message, sizeof message, "Cannot call %s() method", l.method);
            return report_java_error(call, message);
        }
        for (jsize i = 0, n = env->GetArrayLength(members); i < n; ++i) {
            jobject member = env->GetObjectArrayElement(members, i);
            if (!member) return report_java_error(call, "Cannot get field/method array member");
            jclass member_class = env->GetObjectClass(member);
            jmethodID modifiers_id = env->GetMethodID(member_class, "getModifiers", "()I");
            if (!modifiers_id) return report_java_error(call, "Cannot find getModifiers() method");
            jint modifiers = env->CallIntMethod(member, modifiers_id);
            if (env->ExceptionCheck()) return report_java_error(call, "Cannot get field/method array member");
            // Abstract members are left out of the listing, so an interface shows few or none of
            // its methods. choose tests for public but not for abstract, so such a method can
            // still be called by name.
            if ((modifiers & MODIFIER_PUBLIC) && !(modifiers & MODIFIER_ABSTRACT)) {
                auto text = static_cast<jstring>(
                    call_object_method(call, member, descriptions ? "toString" : "getName", "()Ljava/lang/String;"));
                const char* chars = text ? env->GetStringUTFChars(text, nullptr) : nullptr;
                if (!chars) return report_java_error(call, "Cannot get string text");
                // The text is copied before its JNI characters are released. name_at 0 is right
                // for the plain names; describe sets it for descriptions.
                Entry e{chars, 0};
                env->ReleaseStringUTFChars(text, chars);
                env->DeleteLocalRef(text);
                if (descriptions) e.text = describe(e.text, e.name_at);
                // Plain names are listed once, so overloads collapse into one row, as do a field
                // and a method that share a name. Descriptions keep each overload, since their
                // parameters tell them apart.
                bool repeat = !descriptions && std::any_of(entries.begin(), entries.end(),
                                                           [&](const Entry& x) { return x.text == e.text; });
                if (!repeat) {
                    // The running total counts one extra byte per text and stops the collection
                    // early, before a huge class can use up memory on a result that would not fit.
                    stored += int64_t(e.text.size()) + 1;
                    if (stored > half) return KOVA_ERR_WS_FULL;
                    entries.push_back(std::move(e));
                }
            }
            // Without these deletions each member would leave two references in the frame until
            // the end of the listing.
            env->DeleteLocalRef(member_class);
            env->DeleteLocalRef(member);
        }
        env->DeleteLocalRef(members);
    }
    // Descriptions put fields first, recognised by the lack of a parenthesis, and then methods and
    // constructors. Within a group the order is by name from name_at on, so modifiers and types do
    // not affect it. The sort is stable, so overloads keep the order in which Java listed them.
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (descriptions) {
            bool field_a = a.text.find('(') == std::string::npos, field_b = b.text.find('(') == std::string::npos;
            if (field_a != field_b) return field_a;
        }
        return less_ignoring_case(a.text.substr(a.name_at), b.text.substr(b.name_at));
    });
    uint64_t rows = entries.size(), cols = 0;
    for (const Entry& e : entries) cols = std::max<uint64_t>(cols, e.text.size());
    // The matrix is as wide as its longest text. The names isEmpty and size give 2 rows of 7, so
    // 14 data bytes, with three blanks after size. No entries give a 0 by 0 matrix, which is still
    // a success.
    uint64_t length = wsobj_padded<L>(wsobj_data_offset<L>(2) + rows * cols);
    if (int64_t(length) >= half || int64_t(8 * rows + 100) >= half) return KOVA_ERR_WS_FULL;
    uint64_t shape[2] = {rows, cols};
    wsobj_write_header<L>(area, length, WSOBJ_CHAR, 2, shape);
    uint8_t* out = area + wsobj_data_offset<L>(2);
    uint8_t blank = uint8_t(procs->host_to_apl_char(' '));
    for (uint64_t r = 0; r < rows; ++r)
        for (uint64_t c = 0; c < cols; ++c) {
            const std::string& t = entries[r].text;
            *out++ = c < t.size() ? uint8_t(procs->host_to_apl_char(static_cast<unsigned char>(t[c]))) : blank;
        }
    return KOVA_OK;
}

// Runs an entry point's body inside a call: the task holds the machine and
// the body's local references end with it.
template <class F>
int with_call(void* arch_if, const _ExportedProcs* procs, char* errmsg, F body) {
    // The frame lives inside the inner function, so local references are gone by the time guarded
    // returns. Anything the interpreter is to keep must therefore have been made global or copied
    // into the result area by the body.
    return guarded(procs, errmsg, [&]() -> int {
        Call call;
        if (!begin_call(arch_if, procs, errmsg, call)) return KOVA_ERR_DOMAIN;
        LocalFrame frame(call.env);
        return body(call);
    });
}

// The same for a body that works on an object handle (12 for none).
template <class F>
int with_object(void* arch_if, void* objref, const _ExportedProcs* procs, char* errmsg, F body) {
    // The test comes before with_call, so a null handle does not cause the machine to be started.
    if (!objref) return KOVA_ERR_DOMAIN;
    return with_call(arch_if, procs, errmsg, body);
}

}  // namespace

// --- shared routines -------------------------------------------------------

jobject call_object_method(const Call& call, jobject obj, const char* name, const char* signature) {
    // Null covers three cases: no such method, an exception, or a method that really returned
    // null. In the first two the exception is left pending, so the caller can report it, and must
    // not make ordinary JNI calls before that.
    JNIEnv* env = call.env;
    jclass cls = env->GetObjectClass(obj);
    jmethodID id = cls ? env->GetMethodID(cls, name, signature) : nullptr;
    // The method ID stays valid without this reference, because obj itself keeps its class loaded.
    env->DeleteLocalRef(cls);
    if (!id) return nullptr;
    jobject result = env->CallObjectMethod(obj, id);
    return env->ExceptionCheck() ? nullptr : result;
}

// Works from the text of Class.toString, which is "int" for a primitive, "class java.lang.String"
// for a class and "interface java.util.List" for an interface. These become I, Ljava.lang.String;
// and Ljava.util.List;. Package separators stay as dots, unlike in JNI signatures.
int java_type_name(const Call& call, jclass cls, std::string& notation) {
    auto text = static_cast<jstring>(call_object_method(call, cls, "toString", "()Ljava/lang/String;"));
    const char* chars = text ? call.env->GetStringUTFChars(text, nullptr) : nullptr;
    if (!chars) return report_java_error(call, "Cannot get string text");
    std::string s = chars;
    call.env->ReleaseStringUTFChars(text, chars);
    call.env->DeleteLocalRef(text);
    static const char* const primitives[][2] = {{"boolean", "Z"}, {"byte", "B"}, {"char", "C"},  {"short", "S"},
                                                {"int", "I"},     {"long", "J"}, {"float", "F"}, {"double", "D"}};
    // The starting value stands for void, and also for any text that none of the tests below
    // recognises.
    notation = "V";
    for (auto& p : primitives)
        if (s == p[0]) notation = p[1];
    if (s.compare(0, 6, "class ") == 0) {
        std::string rest = s.substr(6);
        if (rest[0] == '[') notation = rest.back() == ';' || rest.find('L') == std::string::npos ? rest : rest + ";";
        else notation = "L" + rest + ";";
    } else if (s.compare(0, 10, "interface ") == 0) {
        notation = "L" + s.substr(10) + ";";
    }
    return notation.size() > SIGNATURE_LIMIT ? KOVA_ERR_FILE_IO : KOVA_OK;
}

// FindClass takes a plain class name without the L and the semicolon, but an array name in full.
// So Ljava.lang.String; gives java/lang/String, while [Ljava.lang.String; gives
// [Ljava/lang/String;.
std::string jni_class_name(const std::string& notation) {
    std::string name = notation[0] == 'L' ? notation.substr(1, notation.size() - 2) : notation;
    std::replace(name.begin(), name.end(), '.', '/');
    return name;
}

// The end of the type notation that starts at `at`.
static size_t type_end(const std::string& s, size_t at) {
    while (at < s.size() && s[at] == '[') ++at;
    // The leading brackets have been skipped, so an array type is taken together with its element
    // type. An object type runs through its semicolon, which must be there; a primitive is a
    // single letter.
    if (at < s.size() && s[at] == 'L') return s.find(';', at) + 1;
    return at + 1;
}

// Splits the part between the parentheses. For (I[Ljava.lang.String;D)V it starts at 1, takes I,
// then [Ljava.lang.String; as one piece, then D, and stops at the closing parenthesis. () gives an
// empty list.
std::vector<std::string> parameter_types(const std::string& signature) {
    std::vector<std::string> types;
    size_t close = signature.find(')');
    for (size_t at = 1; at < close;) {
        size_t end = type_end(signature, at);
        types.push_back(signature.substr(at, end - at));
        at = end;
    }
    return types;
}

// All that follows the closing parenthesis: (I)[D gives [D, and a constructor gives V.
std::string return_type(const std::string& signature) { return signature.substr(signature.find(')') + 1); }

// Appends the matching public members to found, which is not cleared first, in the order
// reflection returns them. Finding none is not an error here; the callers decide what that means.
// On a nonzero return found may hold part of the list.
int find_methods_by_name(const Call& call, jclass cls, const char* name, bool constructors,
                         std::vector<MethodInfo>& found) {
    JNIEnv* env = call.env;
    auto list = static_cast<jobjectArray>(
        call_object_method(call, cls, constructors ? "getConstructors" : "getMethods",
                           constructors ? "()[Ljava/lang/reflect/Constructor;" : "()[Ljava/lang/reflect/Method;"));
    if (!list) return report_java_error(call, "Cannot list class methods");
    for (jsize i = 0, n = env->GetArrayLength(list); i < n; ++i) {
        jobject member = env->GetObjectArrayElement(list, i);
        if (!member) return report_java_error(call, "Cannot get method array member");
        jclass member_class = env->GetObjectClass(member);
        if (!member_class) return report_java_error(call, "Cannot get JNI class");
        auto member_name = static_cast<jstring>(call_object_method(call, member, "getName", "()Ljava/lang/String;"));
        if (!member_name) return report_java_error(call, "Cannot get method name");
        const char* chars = env->GetStringUTFChars(member_name, nullptr);
        if (!chars) return report_java_error(call, "Cannot get string text");
        // An empty name matches everything. KOVAObj_New relies on this, because getName on a
        // constructor gives the class name.
        bool wanted = !*name || std::strcmp(name, chars) == 0;
        env->ReleaseStringUTFChars(member_name, chars);
        env->DeleteLocalRef(member_name);
        if (wanted) {
            // Tested before a member is added, so METHOD_LIMIT matches still succeed and one more
            // makes the whole lookup fail rather than silently dropping overloads.
            if (found.size() == METHOD_LIMIT) return KOVA_ERR_FILE_IO;
            MethodInfo m;
            m.is_constructor = constructors;
            jmethodID modifiers_id = env->GetMethodID(member_class, "getModifiers", "()I");
            if (!modifiers_id) return report_java_error(call, "Cannot find getModifiers() method");
            m.modifiers = env->CallIntMethod(member, modifiers_id);
            jmethodID params_id = env->GetMethodID(member_class, "getParameterTypes", "()[Ljava/lang/Class;");
            if (!params_id) return report_java_error(call, "Cannot find getParameterTypes() method");
            auto params = static_cast<jobjectArray>(env->CallObjectMethod(member, params_id));
            if (!params || env->ExceptionCheck()) return report_java_error(call, "Cannot call getParameterTypes() method");
            // The signature is assembled from the type notations, so a method taking an int and a
            // String and returning a boolean becomes (ILjava.lang.String;)Z. The dots in it make
            // it unfit for GetMethodID.
            m.signature = "(";
            m.param_count = env->GetArrayLength(params);
            for (jsize p = 0; p < m.param_count; ++p) {
                auto type = static_cast<jclass>(env->GetObjectArrayElement(params, p));
                std::string notation;
                if (!type || java_type_name(call, type, notation) != KOVA_OK)
                    return report_java_error(call, "Cannot get parameter type information");
                m.signature += notation;
                env->DeleteLocalRef(type);
            }
            m.signature += ")";
            env->DeleteLocalRef(params);
            if (constructors) {
                // JNI treats a constructor as a method that returns void, and reflection gives
                // constructors no getReturnType.
                m.signature += "V";
            } else {
                jmethodID return_id = env->GetMethodID(member_class, "getReturnType", "()Ljava/lang/Class;");
                if (!return_id) return report_java_error(call, "Cannot find getReturnType() method");
                auto type = static_cast<jclass>(env->CallObjectMethod(member, return_id));
                if (!type || env->ExceptionCheck()) return report_java_error(call, "Cannot call getReturnType() method");
                std::string notation;
                if (int rc = java_type_name(call, type, notation)) return rc;
                m.signature += notation;
                env->DeleteLocalRef(type);
            }
            if (m.signature.size() > SIGNATURE_LIMIT) return KOVA_ERR_FILE_IO;
            // The ID comes straight from the reflected member, so it names exactly this overload
            // and the dotted signature never has to be looked up. The class must stay loaded for
            // as long as the ID is used.
            m.method_id = env->FromReflectedMethod(member);
            if (!m.method_id) {
                env->ExceptionClear();
                return KOVA_ERR_DOMAIN;
            }
            found.push_back(std::move(m));
        }
        // These are released on each round, matched or not, so a class with many members does not
        // fill the frame. Early error returns leave that to the caller's frame.
        env->DeleteLocalRef(member_class);
        env->DeleteLocalRef(member);
    }
    return KOVA_OK;
}

}  // namespace java_bridge

using namespace java_bridge;

// C linkage keeps the names unmangled so that they can be looked up as written, and the visibility
// attribute exports them even when the library is built with hidden symbols.
#define KOVA_EXPORT extern "C" __attribute__((visibility("default")))

KOVA_EXPORT int KOVAObj_New(void* arch_if, void** objref, wsobj* args_record, const _ExportedProcs* procs,
                            char* errmsg) {
    *objref = nullptr;
    // The argument takes three shapes: text naming a class, an object scalar or vector whose first
    // handle is a class, or a nested vector whose first item is either of these. Items after the
    // first are constructor arguments.
    return with_call(arch_if, procs, errmsg, [&](const Call& call) -> int {
        JNIEnv* env = call.env;
        const uint8_t* args = bytes(args_record);
        uint8_t type = wsobj_type<L>(args);
        uint32_t rank = wsobj_rank<L>(args);
        jclass cls = nullptr;
        bool with_arguments = false;
        std::string name;
        if (type == WSOBJ_CHAR) {
            if (int rc = class_name_text(call, args, name)) return rc;
            if (!(cls = find_class(call, name))) return report_java_error(call, "Cannot find class");
        } else if (type == WSOBJ_OBJECT && rank <= 1) {
            L::Integer handle = 0;
            // An empty vector has no first handle to fetch, so it is refused before
            // get_indexed_object reads item 0.
            if (rank == 1 && wsobj_axis<L>(args, 0) == 0) return KOVA_ERR_LENGTH;
            get_indexed_object<L>(args, &handle, 0);
            cls = reinterpret_cast<jclass>(handle);
            // A scalar or a vector of one is just the class. With three handles, the first is the
            // class and the other two are arguments.
            with_arguments = rank == 1 && wsobj_axis<L>(args, 0) > 1;
        } else if (type == WSOBJ_NESTED && rank == 1 && wsobj_axis<L>(args, 0) > 0) {
            const uint8_t* first = nested_item(args, 0);
            if (wsobj_type<L>(first) == WSOBJ_CHAR) {
                if (int rc = class_name_text(call, first, name)) return rc;
                if (!(cls = find_class(call, name))) return report_java_error(call, "Cannot find class");
            } else if (wsobj_type_word<L>(first) == WSOBJ_OBJECT_SCALAR) {
                L::Integer handle = 0;
                get_indexed_object<L>(first, &handle, 0);
                cls = reinterpret_cast<jclass>(handle);
            } else {
                return KOVA_ERR_DOMAIN;
            }
            with_arguments = wsobj_axis<L>(args, 0) > 1;
        } else {
            return KOVA_ERR_DOMAIN;
        }
        // A handle from the interpreter can designate any object, and using one that is not a
        // class in GetMethodID or NewObject would be fatal to the machine. A null handle is caught
        // here as well.
        if (!is_class(call, cls)) return report_java_error(call, "Cannot find class");
        jobject made = nullptr;
        if (!with_arguments) {
            // Without arguments the constructor is found directly by its fixed signature, with no
            // need for the reflective listing or the overload passes.
            jmethodID niladic = env->GetMethodID(cls, "<init>", "()V");
            if (!niladic) return report_java_error(call, "Cannot find niladic constructor");
            made = env->NewObject(cls, niladic);
            if (!made || env->ExceptionCheck()) return report_java_error(call, "Cannot construct object");
        } else {
            std::vector<MethodInfo> constructors;
            if (int rc = find_methods_by_name(call, cls, "", true, constructors)) return rc;
            const MethodInfo* chosen = nullptr;
            jvalue values[PARAMETER_LIMIT];
            // skip_first is set because item 0 of args is the class, not an argument. statics_only
            // is off, since constructors are never static and would all be filtered out.
            int rc = choose(call, constructors, args, true, false, chosen, values);
            if (rc == REFUSED) return KOVA_ERR_DOMAIN;
            if (rc) return rc;
            made = env->NewObjectA(cls, chosen->method_id, values);
            if (!made || env->ExceptionCheck()) return report_java_error(call, "Cannot call method");
        }
        jobject global;
        // The new object has just a local reference, which ends with the frame. *objref was set to
        // null at the start and is filled in only once the global reference exists, so a failed
        // call leaves it null.
        if (int rc = new_global(call, made, global, "Cannot allocate permanent object reference")) return rc;
        *objref = global;
        return KOVA_OK;
    });
}

KOVA_EXPORT int KOVAObj_Delete(void* arch_if, void* objref) {
    return guarded(nullptr, nullptr, [&]() -> int {
        auto* state = static_cast<JavaBridgeState*>(arch_if);
        if (!objref || !state || !state->vm) return KOVA_ERR_DOMAIN;
        void* env = nullptr;
        // GetEnv neither starts the machine nor attaches the thread. If the calling thread is not
        // attached, this returns an error and the reference is kept.
        if (state->vm->GetEnv(&env, JNI_VERSION_1_2) != JNI_OK) return KOVA_ERR_DOMAIN;
        static_cast<JNIEnv*>(env)->DeleteGlobalRef(static_cast<jobject>(objref));
        return KOVA_OK;
    });
}

KOVA_EXPORT int KOVAObj_GetProperty(void* arch_if, void* objref, unsigned char is_class_ref, const char* member_name,
                                    wsobj* result_area, int64_t ws_free, const _ExportedProcs* procs, char* errmsg,
                                    int return_flags) {
    return with_object(arch_if, objref, procs, errmsg, [&](const Call& call) -> int {
        auto obj = static_cast<jobject>(objref);
        bool class_ref = is_class_ref;
        const char* name = member_name;
        // Afterwards obj is the object that owns the last member, class_ref tells whether it is
        // still a class reference, and name is the bare last part. The copies are needed because
        // the path changes all three.
        if (int rc = resolve_member_path(call, obj, class_ref, name)) return rc;
        jclass cls = class_of(call, obj, class_ref);
        if (!cls) return KOVA_ERR_DOMAIN;
        jobject field = public_field(call, cls, name);
        // A name that is not a public field is tried as a method with no arguments, so reading a
        // property can run Java code. An unknown name therefore ends with run_method's message
        // about a missing method.
        if (!field) return run_method(call, obj, class_ref, name, nullptr, bytes(result_area), ws_free, return_flags);
        jvalue value;
        std::string notation;
        if (int rc = read_field(call, field, obj, value, notation)) return rc;
        return java_value_to_apl(call, value, notation, bytes(result_area), ws_free, return_flags);
    });
}

KOVA_EXPORT int KOVAObj_SetProperty(void* arch_if, void* objref, unsigned char is_class_ref, const char* member_name,
                                    wsobj* value, const _ExportedProcs* procs, char* errmsg) {
    return with_object(arch_if, objref, procs, errmsg, [&](const Call& call) -> int {
        JNIEnv* env = call.env;
        auto obj = static_cast<jobject>(objref);
        bool class_ref = is_class_ref;
        const char* name = member_name;
        if (int rc = resolve_member_path(call, obj, class_ref, name)) return rc;
        jclass cls = class_of(call, obj, class_ref);
        if (!cls) return KOVA_ERR_DOMAIN;
        jobject field = public_field(call, cls, name);
        // Unlike reading, writing has no fallback to a method: without a public field of that name
        // there is nothing to set.
        if (!field) return KOVA_ERR_DOMAIN;
        std::string notation;
        if (int rc = field_type(call, field, notation)) return rc;
        // The value is converted by passing the field off as a method with one parameter. An int
        // field gives (I)V, so the conversions are the same as for method arguments. method_id is
        // not set, because this method is never called.
        MethodInfo setter;
        setter.param_count = 1;
        setter.signature = "(" + notation + ")V";
        jvalue converted;
        // Pass 2 is the last one choose would try. With a single candidate there is nothing to
        // rank, so the earlier passes are skipped.
        int rc = match_arguments_to_signature(call, setter, bytes(value), false, 2, &converted);
        if (rc == REFUSED) return KOVA_ERR_DOMAIN;
        if (rc) return rc;
        jobject boxed = converted.l;
        // Field.set takes an object, so a primitive is wrapped first and Java unwraps it again. rc
        // is 0 at this point, so the code returned for a null must come from box_primitive.
        if (notation.size() == 1 && !(boxed = box_primitive(call, notation[0], converted, rc))) return rc;
        jmethodID set = env->GetMethodID(env->GetObjectClass(field), "set", "(Ljava/lang/Object;Ljava/lang/Object;)V");
        if (!set) return report_java_error(call, "Cannot find set() method");
        env->CallVoidMethod(field, set, obj, boxed);
        // Field.set throws, for example, for a final field or for an instance field reached
        // through a class reference. The exception is the sole sign of failure, as the method
        // returns nothing.
        if (env->ExceptionCheck()) return report_java_error(call, "Cannot set field value");
        return KOVA_OK;
    });
}

KOVA_EXPORT int KOVAObj_RunMethod(void* arch_if, void* objref, unsigned char is_class_ref, const char* member_name,
                                  wsobj* args, wsobj* result_area, int64_t ws_free, const _ExportedProcs* procs,
                                  char* errmsg, int return_flags) {
    return with_object(arch_if, objref, procs, errmsg, [&](const Call& call) -> int {
        auto obj = static_cast<jobject>(objref);
        bool class_ref = is_class_ref;
        const char* name = member_name;
        if (int rc = resolve_member_path(call, obj, class_ref, name)) return rc;
        // A null args is passed on as null, so that match_arguments_to_signature and the choice of
        // message can tell that no argument was given.
        return run_method(call, obj, class_ref, name, args ? bytes(args) : nullptr, bytes(result_area), ws_free,
                          return_flags);
    });
}

KOVA_EXPORT int KOVAObj_Call(void* arch_if, wsobj* args_record, wsobj* result_area, int64_t ws_free,
                             const _ExportedProcs* procs, char* errmsg, int return_flags) {
    return with_call(arch_if, procs, errmsg, [&](const Call& call) -> int {
        const uint8_t* args = bytes(args_record);
        const uint8_t* name_record = args;
        bool with_arguments = false;
        // A nonempty nested vector holds the name first and the arguments after it. Any other
        // record is itself taken as the name, and the method is called without arguments.
        if (wsobj_type_word<L>(args) == WSOBJ_NESTED_VECTOR && wsobj_axis<L>(args, 0) > 0) {
            name_record = nested_item(args, 0);
            with_arguments = true;
        }
        std::string full;
        if (wsobj_type<L>(name_record) != WSOBJ_CHAR) return KOVA_ERR_DOMAIN;
        if (int rc = class_name_text(call, name_record, full)) return rc;
        // The last dot separates class from method: in java.lang.Math.abs it is at 14, giving
        // java.lang.Math and abs. A name without a dot has no class part and is reported as a
        // missing class.
        size_t dot = full.rfind('.');
        if (dot == std::string::npos) return report_java_error(call, "Cannot find class");
        jclass cls = find_class(call, full.substr(0, dot));
        if (!cls) return report_java_error(call, "Cannot find class");
        std::vector<MethodInfo> methods;
        if (int rc = find_methods_by_name(call, cls, full.c_str() + dot + 1, false, methods)) return rc;
        const MethodInfo* chosen = nullptr;
        jvalue values[PARAMETER_LIMIT];
        // statics_only is set because there is no object to call on, which is also why invoke can
        // be given a null object below. If the method does not exist, the empty list gives REFUSED
        // and so a domain error.
        int rc = choose(call, methods, with_arguments ? args : nullptr, with_arguments, true, chosen, values);
        if (rc == REFUSED) return KOVA_ERR_DOMAIN;
        if (rc) return rc;
        jvalue result;
        if (int e = invoke(call, *chosen, cls, nullptr, values, result)) return e;
        return java_value_to_apl(call, result, return_type(chosen->signature), bytes(result_area), ws_free,
                                 return_flags);
    });
}

KOVA_EXPORT int KOVAObj_ToString(void* arch_if, void* objref, unsigned char is_class_ref, wsobj* result_area,
                                 int64_t ws_free, const _ExportedProcs* procs, char* errmsg) {
    return with_object(arch_if, objref, procs, errmsg, [&](const Call& call) -> int {
        JNIEnv* env = call.env;
        auto obj = static_cast<jobject>(objref);
        jclass cls = class_of(call, obj, is_class_ref);
        if (!cls) return KOVA_ERR_DOMAIN;
        // For a class reference, cls is the class it stands for, say String, and the ID of
        // String.toString must not be used on a Class object. The object class of the handle is
        // java.lang.Class, whose toString fits.
        jclass own = is_class_ref ? env->GetObjectClass(obj) : cls;
        jmethodID id = env->GetMethodID(own, "toString", "()Ljava/lang/String;");
        if (!id) return report_java_error(call, "Cannot find toString() method");
        auto text = static_cast<jstring>(env->CallObjectMethod(obj, id));
        if (!text || env->ExceptionCheck()) return report_java_error(call, "Cannot call toString() method");
        return java_string_to_apl(call, text, bytes(result_area), ws_free);
    });
}

KOVA_EXPORT int KOVAObj_GetClassName(void* arch_if, void* objref, unsigned char is_class_ref, wsobj* result_area,
                                     int64_t ws_free, const _ExportedProcs* procs, char* errmsg) {
    return with_object(arch_if, objref, procs, errmsg, [&](const Call& call) -> int {
        jclass cls = class_of(call, static_cast<jobject>(objref), is_class_ref);
        if (!cls) return KOVA_ERR_DOMAIN;
        int rc;
        auto name = static_cast<jstring>(call_on_class(call, cls, "getName", "()Ljava/lang/String;",
                                                       "Cannot find getName() method", "Cannot call getName() method", rc));
        if (rc) return rc;
        const char* chars = name ? call.env->GetStringUTFChars(name, nullptr) : nullptr;
        if (!chars) return report_java_error(call, "Cannot get string text");
        // The characters are copied first so that they can be released before the translation,
        // which may return early with an error.
        std::string text = chars;
        call.env->ReleaseStringUTFChars(name, chars);
        return return_translated_text<L>(bytes(result_area), text.c_str(), ws_free, procs);
    });
}

KOVA_EXPORT int KOVAObj_Parent(void* arch_if, void* objref, unsigned char is_class_ref, wsobj* result_area,
                               int64_t ws_free, const _ExportedProcs* procs, char* errmsg) {
    (void)ws_free;
    return with_object(arch_if, objref, procs, errmsg, [&](const Call& call) -> int {
        jclass cls = class_of(call, static_cast<jobject>(objref), is_class_ref);
        if (!cls) return KOVA_ERR_DOMAIN;
        int rc;
        jobject parent = call_on_class(call, cls, "getSuperclass", "()Ljava/lang/Class;",
                                       "Cannot find getSuperclass() method", "Cannot call getSuperclass() method", rc);
        if (rc) return rc;
        // getSuperclass gives null for java.lang.Object, for interfaces and for primitive types,
        // with rc still 0. That null is passed on to new_global, whose code decides the outcome.
        return return_new_reference(call, parent, bytes(result_area), "Cannot allocate permanent object reference");
    });
}

KOVA_EXPORT int KOVAObj_Clone(void* arch_if, void* objref, int64_t count, wsobj* result_area, int64_t ws_free,
                              const _ExportedProcs* procs, char* errmsg) {
    return with_object(arch_if, objref, procs, errmsg, [&](const Call& call) -> int {
        JNIEnv* env = call.env;
        auto obj = static_cast<jobject>(objref);
        if (count < 0) return KOVA_ERR_DOMAIN;
        // JNI can reach clone even though Object declares it protected. For an object whose class
        // is not Cloneable the call throws, which the loop reports.
        jmethodID clone = env->GetMethodID(env->GetObjectClass(obj), "clone", "()Ljava/lang/Object;");
        if (!clone) return report_java_error(call, "Cannot find clone() method");
        uint64_t n = uint64_t(count);
        uint64_t length = wsobj_data_offset<L>(1) + L::WORD * n;
        // Comparing n with the quotient catches counts so large that the product in length wraps
        // round; since that test comes first, length is looked at only when it can be believed. A
        // count of 0 passes and gives an empty vector.
        if (ws_free < 0 || n > uint64_t(ws_free) / L::WORD || int64_t(length) > ws_free) return KOVA_ERR_WS_FULL;
        std::vector<jobject> copies;
        for (uint64_t i = 0; i < n; ++i) {
            jobject copy = env->CallObjectMethod(obj, clone);
            jobject global = copy && !env->ExceptionCheck() ? env->NewGlobalRef(copy) : nullptr;
            if (!global) {
                // The interpreter has not yet been given any of the handles, so the copies already
                // made would never be released if they were not deleted here. DeleteGlobalRef is
                // among the calls JNI allows while an exception is pending.
                for (jobject c : copies) env->DeleteGlobalRef(c);
                return report_java_error(call, "Cannot clone object");
            }
            // The count is limited by the workspace alone, so the local references are released
            // one by one rather than left to pile up in the frame.
            env->DeleteLocalRef(copy);
            copies.push_back(global);
        }
        uint8_t* area = bytes(result_area);
        // The area is written only after all copies exist, so a failure halfway leaves no partial
        // vector of handles.
        wsobj_write_header<L>(area, length, WSOBJ_OBJECT, 1, &n);
        for (uint64_t i = 0; i < n; ++i)
            wsobj_set_word<L>(area, wsobj_data_offset<L>(1) + L::WORD * i, reinterpret_cast<uint64_t>(copies[i]));
        return KOVA_OK;
    });
}

KOVA_EXPORT int KOVAObj_GetClass(void* arch_if, const wsobj* arg, wsobj* result_area, int64_t ws_free,
                                 const _ExportedProcs* procs, char* errmsg) {
    (void)ws_free;
    return with_call(arch_if, procs, errmsg, [&](const Call& call) -> int {
        std::string name;
        if (int rc = class_name_text(call, bytes(arg), name)) return rc;
        jclass cls = find_class(call, name);
        if (!cls) return report_java_error(call, "Cannot find class");
        // The class from FindClass is a local reference that ends with this call, so the
        // interpreter gets a global one.
        return return_new_reference(call, cls, bytes(result_area), "Cannot allocate permanent object reference");
    });
}

KOVA_EXPORT int KOVAObj_ClassRef(void* arch_if, void* objref, wsobj* result_area, int64_t ws_free,
                                 const _ExportedProcs* procs, char* errmsg) {
    (void)ws_free;
    return with_object(arch_if, objref, procs, errmsg, [&](const Call& call) -> int {
        // Takes no class reference flag: a handle that is itself a class gives java.lang.Class,
        // not the class it stands for.
        jclass cls = call.env->GetObjectClass(static_cast<jobject>(objref));
        if (!cls) return report_java_error(call, "Cannot get JNI class");
        return return_new_reference(call, cls, bytes(result_area), "Cannot allocate permanent object reference");
    });
}

KOVA_EXPORT int KOVAObj_Unbox(void* arch_if, void* objref, unsigned char is_class_ref, wsobj* result_area,
                              int64_t ws_free, const _ExportedProcs* procs, char* errmsg) {
    return with_object(arch_if, objref, procs, errmsg, [&](const Call& call) -> int {
        auto obj = static_cast<jobject>(objref);
        uint8_t* area = bytes(result_area);
        const char* message = "Cannot allocate permanent object reference";
        // A class has no value to unbox, so it comes back as another global reference to the same
        // class, to be deleted separately from the original.
        if (is_class_ref) return return_new_reference(call, obj, area, message);
        jclass cls = class_of(call, obj, false);
        if (!cls) return KOVA_ERR_DOMAIN;
        std::string notation;
        // The class at run time decides the conversion. The notation is dotted, which is why the
        // comparison with String below is dotted too. Arrays are tested first, then strings, then
        // wrapper classes, and whatever is left comes back as a new reference.
        if (int rc = java_type_name(call, cls, notation)) return rc;
        if (notation[0] == '[') return java_array_to_apl(call, static_cast<jarray>(obj), notation, area, ws_free);
        if (notation == "Ljava.lang.String;") return java_string_to_apl(call, static_cast<jstring>(obj), area, ws_free);
        // A zero letter means the class is not a wrapper. For an Integer the letter is I, so the
        // value is unboxed into value.i and then converted as if a method had returned an int.
        if (char letter = wrapper_letter(notation)) {
            jvalue value;
            if (int rc = unbox_primitive(call, obj, letter, value)) return rc;
            return java_value_to_apl(call, value, std::string(1, letter), area, ws_free, 0);
        }
        return return_new_reference(call, obj, area, message);
    });
}

KOVA_EXPORT int KOVAObj_QuadNL(void* arch_if, void* objref, unsigned char is_class_ref, int code, wsobj* result_area,
                               int64_t ws_free, const _ExportedProcs* procs, char* errmsg) {
    // with_object is not used here, because describe_class_members itself checks the handle,
    // begins the call and opens the local frame.
    return guarded(procs, errmsg, [&] {
        return describe_class_members(false, arch_if, static_cast<jobject>(objref), is_class_ref, code,
                                      bytes(result_area), ws_free, procs, errmsg);
    });
}

KOVA_EXPORT int KOVAObj_QuadDESC(void* arch_if, void* objref, unsigned char is_class_ref, int code,
                                 wsobj* result_area, int64_t ws_free, const _ExportedProcs* procs, char* errmsg) {
    // Differs from KOVAObj_QuadNL just in the first argument: rows are shortened toString texts,
    // fields come first and overloads are kept apart.
    return guarded(procs, errmsg, [&] {
        return describe_class_members(true, arch_if, static_cast<jobject>(objref), is_class_ref, code,
                                      bytes(result_area), ws_free, procs, errmsg);
    });
}
