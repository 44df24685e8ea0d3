// The entry points of the .NET bridge, loaded by the engine as
// kova64obj_net for the architecture ".net".
//
// arch_if is a strong GC handle of the task's NetBridge object; every
// object handle is a strong GC handle of its own.  Each entry point runs its
// work inside one guard that turns a managed exception into its message in
// `errmsg` (and the bridge's last exception) with answer 12, and any native
// failure into 12 (68 for Open and Close).
#include <mono/metadata/object.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "common/plugin_abi.h"
#include "common/wsobj.h"
#include "plugins/dotnet/net_conversion.h"
#include "plugins/dotnet/net_runtime.h"

// Lets the engine create managed objects, reach their members and read events, settings and
// exceptions through C functions with unmangled names. An entry point hands its work to `guarded`,
// which brings up the runtime and attaches the thread before any handle is resolved. Inside, array
// arguments become managed values, `net_call` runs one operation on the bridge object or on a
// static helper, and `net_to_apl_array` usually writes the answer into the caller's result area.
// No state is kept here: settings, events and the last exception are fetched from the bridge
// object behind `arch_if`, which Open must have created first.
#define BRIDGE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using L = Wsobj64;

constexpr int64_t CLASS_NAME_LIMIT = 1024;
constexpr int64_t QUALIFIED_NAME_LIMIT = 1023;
constexpr int64_t SETUP_NAME_LIMIT = 1023;
// `quad_nl_desc` takes this off `ws_free` itself, because it writes its matrix directly instead of
// through `net_to_apl_array`, which keeps back the same amount.
constexpr int64_t LIST_RESERVE = 256;
constexpr const char* RUNTIME_UNAVAILABLE = "The .NET runtime or its bridge assembly could not be loaded";

// Runs `work`; a managed exception is reported through the bridge of
// `arch_if` and answers 12, a native one answers `native_failure`.
template <class F>
int guarded(void* arch_if, const _ExportedProcs* procs, char* errmsg, int native_failure, F work) {
    try {
        // This must come before anything touches a handle: it starts the runtime on first use and
        // attaches the calling thread. The message can be written without a bridge, since it is a
        // native text.
        if (!net_runtime_ready()) {
            report_error(RUNTIME_UNAVAILABLE, errmsg, procs);
            return native_failure;
        }
        return work();
    } catch (const ManagedFailure& failure) {
        // The failure carries a GC handle number rather than an object pointer, so it has to be
        // widened to the pointer form that the handle functions take. This block owns the handle
        // and frees it once the report is done.
        void* exception_handle = reinterpret_cast<void*>(uintptr_t(failure.exception_handle));
        try {
            // Reporting runs managed code too and can fail in its turn. The second exception is
            // then dropped and its handle freed, while the answer stays the one for the first
            // failure.
            report_net_error(net_handle_target(arch_if), net_handle_target(exception_handle), procs, errmsg);
        } catch (const ManagedFailure& again) {
            net_free_handle(reinterpret_cast<void*>(uintptr_t(again.exception_handle)));
        }
        net_free_handle(exception_handle);
        return KOVA_ERR_DOMAIN;
    } catch (...) {
        // Native exceptions, such as a failed allocation, end here so that none crosses the C
        // boundary into the engine. Nothing is written to `errmsg` on this path.
        return native_failure;
    }
}

MonoObject* bridge_of(void* arch_if) { return net_handle_target(arch_if); }

// A character argument as a managed string of at most `limit` characters:
// 0, or the error of the text rules (12, 16, 20).
int text_argument(const void* arg, int64_t limit, const _ExportedProcs* procs, MonoString*& text) {
    // The buffer holds `limit` UTF-16 units, and the capacity is passed on in bytes, hence `limit
    // * 2`. For a class name that is 1024 units and 2048 bytes. On an error `text` keeps its old
    // value, so callers must return before using it.
    std::vector<uint16_t> units(static_cast<size_t>(limit));
    int64_t length = 0;
    int rc = get_translated_unicode_text<L>(arg, units.data(), limit * 2, &length, procs);
    if (rc) return rc;
    text = net_string(units.data(), size_t(length));
    return KOVA_OK;
}

// A member name as the engine passes it: NUL-ended host text.
MonoString* member_string(const char* name, const _ExportedProcs* procs) {
    std::vector<uint16_t> units;
    for (const char* p = name; *p; ++p) {
        // Each byte goes from host code to the interpreter's character code and from there to
        // Unicode. The cast to `uint8_t` keeps bytes from 128 upwards from turning negative where
        // `char` is signed.
        units.push_back(uint16_t(procs->apl_char_to_unicode(procs->host_to_apl_char(uint8_t(*p)))));
    }
    return net_string(units.data(), units.size());
}

uint8_t type_of(const void* record) { return wsobj_type<L>(record); }
uint32_t rank_of(const void* record) { return wsobj_rank<L>(record); }
const uint8_t* record_bytes(const void* record) { return static_cast<const uint8_t*>(record); }

// Items are stored as byte offsets counted from the start of the record that holds them, not from
// its data area. The result points into that record and lives only as long as it does. `index`
// isn't checked against the item count.
const uint8_t* nested_item(const void* record, uint64_t index) {
    auto* r = record_bytes(record);
    return r + wsobj_word<L>(r, wsobj_data_offset<L>(rank_of(r)) + index * 8);
}

// Reads the same 8-byte slot as `nested_item`, but takes the word as the handle itself instead of
// an offset. It fits only records of type WSOBJ_OBJECT.
void* handle_element(const void* record, uint64_t index) {
    auto* r = record_bytes(record);
    return reinterpret_cast<void*>(wsobj_word<L>(r, wsobj_data_offset<L>(rank_of(r)) + index * 8));
}

// Arguments from items `first` onwards of a nested vector, converted.
MonoArray* item_arguments(const void* nested, uint64_t first, const _ExportedProcs* procs) {
    uint64_t count = wsobj_count<L>(nested);
    // `first` must not exceed the item count, or the unsigned difference wraps round to a huge
    // size. Callers pass 1 after refusing an empty vector, so a vector of one item gives an empty
    // argument array.
    MonoArray* args = net_object_array(count - first);
    for (uint64_t i = first; i < count; ++i) net_array_set(args, i - first, apl_array_to_net(nested_item(nested, i), procs));
    return args;
}

// The type that an object-reference scalar or one-element vector holds;
// 12 for another shape.
int type_from_references(const void* record, MonoObject*& type) {
    if (rank_of(record) > 1 || wsobj_count<L>(record) != 1) return KOVA_ERR_DOMAIN;
    type = net_handle_target(handle_element(record, 0));
    return KOVA_OK;
}

// Creates an object from one of four argument forms: a name as text, a class reference alone, a
// vector of references, or a nested vector. In the vector forms the first item picks the class and
// the rest are constructor arguments. `objref` is written only when creation succeeded, and the
// new strong handle then belongs to the caller.
int new_instance(void* arch_if, void** objref, const wsobj* args, const _ExportedProcs* procs) {
    MonoObject* bridge = bridge_of(arch_if);
    MonoObject* instance = nullptr;
    uint8_t type = type_of(args);
    if (type == WSOBJ_CHAR) {
        MonoString* name = nullptr;
        if (int rc = text_argument(args, CLASS_NAME_LIMIT, procs, name)) return rc;
        // A null argument array marks creation without arguments here, whereas the vector forms
        // pass an array even when it has no elements.
        instance = net_call(NET_CREATE_NAMED_INSTANCE, bridge, {name, nullptr});
    } else if (type == WSOBJ_OBJECT && rank_of(args) == 0) {
        instance = net_call(NET_CREATE_INSTANCE_FROM_TYPE, bridge, {net_handle_target(handle_element(args, 0)), nullptr});
    } else if (type == WSOBJ_OBJECT && rank_of(args) == 1) {
        uint64_t count = wsobj_count<L>(args);
        // The class itself is item 0, so an empty vector names nothing to create. The test also
        // keeps `count - 1` below from wrapping round.
        if (count == 0) return KOVA_ERR_LENGTH;
        MonoArray* call_args = net_object_array(count - 1);
        for (uint64_t i = 1; i < count; ++i) net_array_set(call_args, i - 1, net_handle_target(handle_element(args, i)));
        instance = net_call(NET_CREATE_INSTANCE_FROM_TYPE, bridge, {net_handle_target(handle_element(args, 0)), call_args});
    } else if (type == WSOBJ_NESTED && rank_of(args) == 1) {
        if (wsobj_count<L>(args) == 0) return KOVA_ERR_LENGTH;
        // The first item is either a reference to the class or its name as text. The remaining
        // items are converted before that is decided, so a managed failure in an argument is
        // reported ahead of a bad class item.
        const uint8_t* first = nested_item(args, 0);
        MonoArray* call_args = item_arguments(args, 1, procs);
        if (type_of(first) == WSOBJ_OBJECT) {
            MonoObject* class_type = nullptr;
            if (int rc = type_from_references(first, class_type)) return rc;
            instance = net_call(NET_CREATE_INSTANCE_FROM_TYPE, bridge, {class_type, call_args});
        } else {
            MonoString* name = nullptr;
            if (int rc = text_argument(first, CLASS_NAME_LIMIT, procs, name)) return rc;
            instance = net_call(NET_CREATE_NAMED_INSTANCE, bridge, {name, call_args});
        }
    } else {
        return KOVA_ERR_DOMAIN;
    }
    *objref = net_new_handle(instance);
    return KOVA_OK;
}

// The arguments of a method call: one argument for a scalar, a character
// vector or an array of rank 2 or more (a character array of that rank is
// refused); one per element for any other vector.
int method_arguments(const wsobj* args, const _ExportedProcs* procs, MonoArray*& call_args) {
    uint8_t type = type_of(args);
    uint32_t rank = rank_of(args);
    if (type == WSOBJ_CHAR && rank >= 2) return KOVA_ERR_NONCE;
    // A character vector is one string argument even when it is empty, and a matrix of numbers is
    // one array argument. The integer vector 1 2 3, by contrast, falls through to the loop and
    // gives three arguments.
    if (rank != 1 || type == WSOBJ_CHAR) {
        call_args = net_object_array(1);
        net_array_set(call_args, 0, apl_array_to_net(record_bytes(args), procs));
        return KOVA_OK;
    }
    uint64_t count = wsobj_count<L>(args);
    const uint8_t* data = record_bytes(args) + wsobj_data_offset<L>(1);
    // An empty vector that isn't character data gives an empty array, which means a call without
    // arguments. The type is examined per element only, so the loop's refusal of other types
    // doesn't apply to it.
    call_args = net_object_array(count);
    for (uint64_t i = 0; i < count; ++i) {
        MonoObject* item;
        switch (type) {
        case WSOBJ_BOOLEAN:
            // Booleans are packed 64 to a word with the first element in the highest bit. Element
            // 70, for example, lies in the word at byte 8 (70 / 64 = 1) and is shifted down by 63
            // - 6 = 57 places.
            item = net_box_integer((wsobj_word<L>(data, i / 64 * 8) >> (63 - i % 64)) & 1);
            break;
        case WSOBJ_INTEGER:
            item = net_box_integer(int64_t(wsobj_word<L>(data, i * 8)));
            break;
        case WSOBJ_FLOAT: {
            double d;
            // The eight bytes are copied because the data is only reachable as bytes, and reading
            // them through a `double` pointer would break the aliasing rules.
            std::memcpy(&d, data + i * 8, 8);
            item = net_box_float(d);
            break;
        }
        case WSOBJ_OBJECT:
            item = net_handle_target(handle_element(args, i));
            break;
        case WSOBJ_NESTED:
            item = apl_array_to_net(nested_item(args, i), procs);
            break;
        default:
            return KOVA_ERR_NONCE;
        }
        net_array_set(call_args, i, item);
    }
    return KOVA_OK;
}

int read_member(void* arch_if, void* objref, unsigned char is_class_ref, MonoString* name, wsobj* result_area,
                int64_t ws_free, const _ExportedProcs* procs, int return_flags) {
    MonoObject* value;
    // Without an object the name alone has to identify the member, so the field lookup on the
    // bridge is used. With one, the read goes through the same operation as a method call, and the
    // null in place of an argument array tells the two apart.
    if (!objref) {
        value = net_call(NET_GET_FIELD, bridge_of(arch_if), {name});
    } else {
        // The runtime's invoke call takes value-type arguments by address, so the flag needs a
        // local variable that outlives the call. The same holds for the other `MonoBoolean` and
        // `int32_t` locals passed with `&`.
        MonoBoolean is_static = is_class_ref;
        value = net_call(NET_INVOKE_INSTANCE_METHOD, bridge_of(arch_if), {net_handle_target(objref), &is_static, name, nullptr});
    }
    return net_to_apl_array(value, reinterpret_cast<uint8_t*>(result_area), ws_free, procs, return_flags);
}

// A member list as a blank-padded character matrix: the names (keys) or
// the descriptions (values) of NetBridge's list.
int quad_nl_desc(bool want_full_monty, void* arch_if, void* objref, unsigned char is_class_ref, int code,
                 wsobj* result_area, int64_t ws_free, const _ExportedProcs* procs) {
    ws_free -= LIST_RESERVE;
    // A negative remainder has to be caught here, because the size test further down converts
    // `ws_free` to unsigned, where a negative value would look like ample room.
    if (ws_free < 0) return KOVA_ERR_WS_FULL;
    MonoBoolean is_static = is_class_ref;
    MonoBoolean names_only = !want_full_monty;
    int32_t kinds = code;
    MonoObject* list = net_call(NET_QUAD_NL, bridge_of(arch_if), {net_handle_target(objref), &is_static, &names_only, &kinds});
    // The list maps names to descriptions. Keys are asked for when only names are wanted, values
    // when the full descriptions are.
    MonoBoolean keys = !want_full_monty;
    auto* texts = reinterpret_cast<MonoArray*>(net_call(VALUES_LIST_TEXTS, nullptr, {list, &keys}));
    uint64_t rows = mono_array_length(texts);
    // The longest text sets the column count. The texts "Add" and "Count" give a 2 by 5 matrix
    // whose first row ends in two blanks; an empty list gives 0 rows and 0 columns.
    uint64_t width = 0;
    for (uint64_t i = 0; i < rows; ++i) {
        width = std::max<uint64_t>(width, uint64_t(mono_string_length(mono_array_get(texts, MonoString*, i))));
    }
    uint64_t length = wsobj_padded<L>(wsobj_data_offset<L>(2) + rows * width);
    if (uint64_t(ws_free) < length) return KOVA_ERR_WS_FULL;
    auto* area = reinterpret_cast<uint8_t*>(result_area);
    uint64_t shape[2] = {rows, width};
    // The whole record is cleared before the header is written, which leaves the padding behind
    // the last character as zeros instead of old workspace content.
    std::memset(area, 0, length);
    wsobj_write_header<L>(area, length, WSOBJ_CHAR, 2, shape);
    uint8_t* chars = area + wsobj_data_offset<L>(2);
    uint8_t blank = uint8_t(procs->unicode_to_apl_char(' '));
    for (uint64_t r = 0; r < rows; ++r) {
        MonoString* text = mono_array_get(texts, MonoString*, r);
        const uint16_t* units = mono_string_chars(text);
        auto n = uint64_t(mono_string_length(text));
        // Rows are filled one after the other, and positions past the end of a shorter text get
        // the interpreter's own blank, which is looked up once before the loop.
        for (uint64_t c = 0; c < width; ++c) chars[r * width + c] = c < n ? uint8_t(procs->unicode_to_apl_char(units[c])) : blank;
    }
    return KOVA_OK;
}

// ⎕SETUP with a name: the setting's value.
int read_setting(MonoObject* bridge, const std::string& name, uint8_t* area, int64_t ws_free,
                 const _ExportedProcs* procs) {
    // The comparisons are against lower-case names and rely on `setting_name` having folded the
    // caller's text. A name that matches none of them is a domain error.
    if (name == "using") return net_to_apl_array(net_call(NET_GET_USING, bridge, {}), area, ws_free, procs, 0);
    if (name == "version") return net_to_apl_array(net_call(VALUES_RUNTIME_VERSION, nullptr, {}), area, ws_free, procs, 0);
    if (name == "byref") return return_boolean_scalar<L>(area, net_unbox_boolean(net_call(NET_GET_BYREF, bridge, {})));
    if (name == "args") return net_to_apl_array(net_call(NET_GET_ARG_ARRAY, bridge, {}), area, ws_free, procs, 0);
    return KOVA_ERR_DOMAIN;
}

// ⎕SETUP with a name and values: changes the setting.
int change_setting(MonoObject* bridge, const std::string& name, const wsobj* arg, uint8_t* area,
                   const _ExportedProcs* procs) {
    uint64_t count = wsobj_count<L>(arg);
    if (name == "using") {
        // The count includes the setting's name as item 0, so at least one value must follow it.
        if (count < 2) return KOVA_ERR_LENGTH;
        // All items are checked to be character scalars or vectors before anything is converted or
        // set, so a wrong item leaves the old list in force. The check also ensures that the
        // string array below receives strings, which both shapes convert to.
        for (uint64_t i = 1; i < count; ++i) {
            uint32_t type_word = wsobj_type_word<L>(nested_item(arg, i));
            if (type_word != WSOBJ_CHAR_SCALAR && type_word != WSOBJ_CHAR_VECTOR) return KOVA_ERR_DOMAIN;
        }
        MonoArray* names = net_string_array(count - 1);
        for (uint64_t i = 1; i < count; ++i) net_array_set(names, i - 1, apl_array_to_net(nested_item(arg, i), procs));
        net_call(NET_SET_USING, bridge, {names});
        return return_empty_matrix<L>(area);
    }
    if (name == "byref") {
        if (count < 2) return KOVA_ERR_LENGTH;
        L::Integer flag = 0;
        // A value that can't be read as one integer and an integer other than 0 or 1 give the same
        // domain error. The helper's own error code isn't passed on.
        if (get_one_integer<L>(nested_item(arg, 1), &flag) || (flag != 0 && flag != 1)) return KOVA_ERR_DOMAIN;
        // The old value is read before the new one is set, because the answer is the previous
        // state. A caller can keep it and restore it later.
        bool before = net_unbox_boolean(net_call(NET_GET_BYREF, bridge, {}));
        MonoBoolean value = flag == 1;
        net_call(NET_SET_BYREF, bridge, {&value});
        return return_boolean_scalar<L>(area, before);
    }
    return KOVA_ERR_DOMAIN;
}

// The setting's name: at most 1023 characters, lower-cased.
int setting_name(const void* record, const _ExportedProcs* procs, std::string& name) {
    // The extra byte holds the ending NUL: the name is afterwards taken up to the first NUL, so
    // the text must stay terminated even at full length. "ByRef" comes out as "byref".
    std::vector<char> text(SETUP_NAME_LIMIT + 1);
    if (int rc = get_translated_text<L>(record, text.data(), SETUP_NAME_LIMIT, procs)) return rc;
    name = text.data();
    for (char& c : name) c = char(std::tolower(uint8_t(c)));
    return KOVA_OK;
}

}  // namespace

BRIDGE_EXPORT int KOVAObj_Open(void** arch_if_ptr, int* version_ptr) {
    try {
        // The outputs are written only on success. There are no `procs` or message buffer in this
        // call, so a constructor's exception can't be reported and only its handle is freed below.
        if (!net_runtime_ready()) return KOVA_ERR_FILE_IO;
        *arch_if_ptr = net_new_handle(net_new_bridge());
        *version_ptr = KOVA_BRIDGE_VERSION;
        return KOVA_OK;
    } catch (const ManagedFailure& failure) {
        net_free_handle(reinterpret_cast<void*>(uintptr_t(failure.exception_handle)));
        return KOVA_ERR_FILE_IO;
    } catch (...) {
        return KOVA_ERR_FILE_IO;
    }
}

BRIDGE_EXPORT int KOVAObj_Close(void** arch_if_ptr) {
    // Freeing the handle lets the collector reclaim the bridge object once nothing else refers to
    // it. The caller's pointer is cleared as well, and since a null handle is ignored, a repeated
    // Close does nothing.
    if (net_runtime_ready()) net_free_handle(*arch_if_ptr);
    *arch_if_ptr = nullptr;
    return KOVA_OK;
}

BRIDGE_EXPORT int KOVAObj_New(void* arch_if, void** objref, wsobj* args, const _ExportedProcs* procs, char* errmsg) {
    return guarded(arch_if, procs, errmsg, KOVA_ERR_DOMAIN, [&] { return new_instance(arch_if, objref, args, procs); });
}

BRIDGE_EXPORT int KOVAObj_Delete(void*, void* objref) {
    // Releases only the strong handle. The object itself lives on for as long as other handles or
    // managed references reach it.
    if (net_runtime_ready()) net_free_handle(objref);
    return KOVA_OK;
}

BRIDGE_EXPORT int KOVAObj_GetProperty(void* arch_if, void* objref, unsigned char is_class_ref, const char* member_name,
                                      wsobj* result_area, int64_t ws_free, const _ExportedProcs* procs, char* errmsg,
                                      int return_flags) {
    return guarded(arch_if, procs, errmsg, KOVA_ERR_DOMAIN, [&] {
        return read_member(arch_if, objref, is_class_ref, member_string(member_name, procs), result_area, ws_free, procs,
                           return_flags);
    });
}

BRIDGE_EXPORT int KOVAObj_SetProperty(void* arch_if, void* objref, unsigned char is_class_ref, const char* member_name,
                                      wsobj* value, const _ExportedProcs* procs, char* errmsg) {
    return guarded(arch_if, procs, errmsg, KOVA_ERR_DOMAIN, [&] {
        MonoBoolean is_static = is_class_ref;
        // The value is converted before the bridge is called, so a failure in the conversion
        // leaves the property untouched.
        MonoObject* converted = apl_array_to_net(record_bytes(value), procs);
        net_call(NET_SET_PROPERTY, bridge_of(arch_if),
                 {net_handle_target(objref), &is_static, member_string(member_name, procs), converted});
        return KOVA_OK;
    });
}

BRIDGE_EXPORT int KOVAObj_RunMethod(void* arch_if, void* objref, unsigned char is_class_ref, const char* member_name,
                                    wsobj* args, wsobj* result_area, int64_t ws_free, const _ExportedProcs* procs,
                                    char* errmsg, int return_flags) {
    return guarded(arch_if, procs, errmsg, KOVA_ERR_DOMAIN, [&] {
        MonoArray* call_args = nullptr;
        // Refused argument shapes return here, before any managed member is invoked.
        if (int rc = method_arguments(args, procs, call_args)) return rc;
        MonoBoolean is_static = is_class_ref;
        MonoObject* value = net_call(NET_INVOKE_INSTANCE_METHOD, bridge_of(arch_if),
                                     {net_handle_target(objref), &is_static, member_string(member_name, procs), call_args});
        return net_to_apl_array(value, reinterpret_cast<uint8_t*>(result_area), ws_free, procs, return_flags);
    });
}

BRIDGE_EXPORT int KOVAObj_Call(void* arch_if, wsobj* args, wsobj* result_area, int64_t ws_free,
                               const _ExportedProcs* procs, char* errmsg, int return_flags) {
    return guarded(arch_if, procs, errmsg, KOVA_ERR_DOMAIN, [&] {
        MonoString* name = nullptr;
        // Plain text reads a static member by its qualified name, while a nested vector calls a
        // static method. A method without arguments is therefore written as a nested vector of one
        // item, which yields an empty argument array.
        if (type_of(args) == WSOBJ_CHAR) {
            if (int rc = text_argument(args, QUALIFIED_NAME_LIMIT, procs, name)) return rc;
            return read_member(arch_if, nullptr, 0, name, result_area, ws_free, procs, return_flags);
        }
        // The casts give each return of the lambda the type `int`, which deducing its return type
        // requires when other returns already yield `int`.
        if (type_of(args) != WSOBJ_NESTED || rank_of(args) != 1) return int(KOVA_ERR_DOMAIN);
        if (wsobj_count<L>(args) == 0) return int(KOVA_ERR_LENGTH);
        if (int rc = text_argument(nested_item(args, 0), QUALIFIED_NAME_LIMIT, procs, name)) return rc;
        MonoArray* call_args = item_arguments(args, 1, procs);
        MonoObject* value = net_call(NET_INVOKE_STATIC_METHOD, bridge_of(arch_if), {name, call_args});
        return net_to_apl_array(value, reinterpret_cast<uint8_t*>(result_area), ws_free, procs, return_flags);
    });
}

BRIDGE_EXPORT int KOVAObj_ToString(void* arch_if, void* objref, unsigned char is_class_ref, wsobj* result_area,
                                   int64_t ws_free, const _ExportedProcs* procs, char* errmsg) {
    return guarded(arch_if, procs, errmsg, KOVA_ERR_DOMAIN, [&] {
        MonoBoolean is_class = is_class_ref;
        // The operation is static, so there is no object to call it on and the bridge isn't
        // needed; `arch_if` matters only to the guard, for reporting an exception.
        MonoObject* text = net_call(VALUES_TEXT_OF, nullptr, {net_handle_target(objref), &is_class});
        return net_to_apl_array(text, reinterpret_cast<uint8_t*>(result_area), ws_free, procs, 0);
    });
}

BRIDGE_EXPORT int KOVAObj_GetClassName(void* arch_if, void* objref, unsigned char is_class_ref, wsobj* result_area,
                                       int64_t ws_free, const _ExportedProcs* procs, char* errmsg) {
    return guarded(arch_if, procs, errmsg, KOVA_ERR_DOMAIN, [&] {
        MonoBoolean is_class = is_class_ref;
        MonoObject* text = net_call(VALUES_CLASS_NAME, nullptr, {net_handle_target(objref), &is_class});
        return net_to_apl_array(text, reinterpret_cast<uint8_t*>(result_area), ws_free, procs, 0);
    });
}

BRIDGE_EXPORT int KOVAObj_QuadNL(void* arch_if, void* objref, unsigned char is_class_ref, int code, wsobj* result_area,
                                 int64_t ws_free, const _ExportedProcs* procs, char* errmsg) {
    return guarded(arch_if, procs, errmsg, KOVA_ERR_DOMAIN, [&] {
        return quad_nl_desc(false, arch_if, objref, is_class_ref, code, result_area, ws_free, procs);
    });
}

BRIDGE_EXPORT int KOVAObj_QuadDESC(void* arch_if, void* objref, unsigned char is_class_ref, int code,
                                   wsobj* result_area, int64_t ws_free, const _ExportedProcs* procs, char* errmsg) {
    return guarded(arch_if, procs, errmsg, KOVA_ERR_DOMAIN, [&] {
        return quad_nl_desc(true, arch_if, objref, is_class_ref, code, result_area, ws_free, procs);
    });
}

BRIDGE_EXPORT int KOVAObj_GetNextEvent(void* arch_if, wsobj* result_area, int64_t ws_free, const _ExportedProcs* procs,
                                       char* errmsg) {
    return guarded(arch_if, procs, errmsg, KOVA_ERR_DOMAIN, [&] {
        MonoObject* event = net_call(NET_DEQUEUE_EVENT, bridge_of(arch_if), {});
        // A null from the queue is answered with a value error. Converted like any other result,
        // it would arrive as a reference scalar with handle 0.
        if (!event) return int(KOVA_ERR_VALUE);
        return net_to_apl_array(event, reinterpret_cast<uint8_t*>(result_area), ws_free, procs, 0);
    });
}

BRIDGE_EXPORT int KOVAObj_GetEventTarget(void* arch_if, wsobj* result_area, int64_t ws_free,
                                         const _ExportedProcs* procs, char* errmsg) {
    return guarded(arch_if, procs, errmsg, KOVA_ERR_DOMAIN, [&] {
        MonoObject* sender = net_call(NET_LATEST_EVENT_TARGET, bridge_of(arch_if), {});
        return net_to_apl_array(sender, reinterpret_cast<uint8_t*>(result_area), ws_free, procs, 0);
    });
}

BRIDGE_EXPORT int KOVAObj_GetEventName(void* arch_if, wsobj* result_area, int64_t ws_free, const _ExportedProcs* procs,
                                       char* errmsg) {
    return guarded(arch_if, procs, errmsg, KOVA_ERR_DOMAIN, [&] {
        MonoObject* name = net_call(NET_LATEST_EVENT_NAME, bridge_of(arch_if), {});
        return net_to_apl_array(name, reinterpret_cast<uint8_t*>(result_area), ws_free, procs, 0);
    });
}

BRIDGE_EXPORT int KOVAObj_GetEventArgs(void* arch_if, wsobj* result_area, int64_t ws_free, const _ExportedProcs* procs,
                                       char* errmsg) {
    return guarded(arch_if, procs, errmsg, KOVA_ERR_DOMAIN, [&] {
        MonoObject* args = net_call(NET_LATEST_EVENT_ARGS, bridge_of(arch_if), {});
        // Null arguments become an empty vector, so the caller gets a vector here and not a
        // reference scalar with handle 0.
        if (!args) return return_empty_vector<L>(result_area);
        return net_to_apl_array(args, reinterpret_cast<uint8_t*>(result_area), ws_free, procs, 0);
    });
}

BRIDGE_EXPORT int KOVAObj_Setup(void* arch_if, const wsobj* arg, wsobj* result_area, int64_t ws_free,
                                const _ExportedProcs* procs, char* errmsg) {
    return guarded(arch_if, procs, errmsg, KOVA_ERR_DOMAIN, [&] {
        auto* area = reinterpret_cast<uint8_t*>(result_area);
        std::string name;
        // The type word covers type and rank together, so a character scalar isn't accepted as a
        // name. A vector alone reads a setting.
        if (wsobj_type_word<L>(arg) == WSOBJ_CHAR_VECTOR) {
            if (int rc = setting_name(arg, procs, name)) return rc;
            return read_setting(bridge_of(arch_if), name, area, ws_free, procs);
        }
        // The tests run in this order because item 0 may be looked at only once the record is
        // known to be a nested vector with at least one item.
        if (wsobj_type_word<L>(arg) == WSOBJ_NESTED_VECTOR && wsobj_count<L>(arg) > 0 &&
            wsobj_type_word<L>(nested_item(arg, 0)) == WSOBJ_CHAR_VECTOR) {
            if (int rc = setting_name(nested_item(arg, 0), procs, name)) return rc;
            return change_setting(bridge_of(arch_if), name, arg, area, procs);
        }
        return int(KOVA_ERR_DOMAIN);
    });
}

BRIDGE_EXPORT int KOVAObj_Clone(void* arch_if, void* objref, int64_t count, wsobj* result_area, int64_t ws_free,
                                const _ExportedProcs* procs, char* errmsg) {
    // The handles are collected outside the guarded work so that they can still be reached after a
    // failure. If the third of five copies fails, the two handles already made are freed at the
    // end.
    std::vector<void*> copies;
    int rc = guarded(arch_if, procs, errmsg, KOVA_ERR_DOMAIN, [&] {
        if (count < 0) return int(KOVA_ERR_DOMAIN);
        uint64_t length = wsobj_data_offset<L>(1) + uint64_t(count) * 8;
        // Room for the entire result is checked before the first copy is made, so a full workspace
        // runs no managed code. Three copies need the header of a vector plus 24 bytes.
        if (ws_free < int64_t(length)) return int(KOVA_ERR_WS_FULL);
        MonoString* clone = nullptr;
        static const uint16_t CLONE[] = {'C', 'l', 'o', 'n', 'e'};
        // The length is passed explicitly because the array has no ending NUL.
        clone = net_string(CLONE, 5);
        MonoBoolean is_static = 0;
        for (int64_t i = 0; i < count; ++i) {
            MonoObject* copy =
                net_call(NET_INVOKE_INSTANCE_METHOD, bridge_of(arch_if), {net_handle_target(objref), &is_static, clone, nullptr});
            copies.push_back(net_new_handle(copy));
        }
        auto* area = reinterpret_cast<uint8_t*>(result_area);
        uint64_t n = uint64_t(count);
        wsobj_write_header<L>(area, length, WSOBJ_OBJECT, 1, &n);
        // From here on the result record carries the handles and the caller owns them. Nothing
        // that can fail follows, so they are never both handed out and freed.
        for (uint64_t i = 0; i < n; ++i) wsobj_set_word<L>(area, wsobj_data_offset<L>(1) + i * 8, uint64_t(uintptr_t(copies[i])));
        return int(KOVA_OK);
    });
    if (rc) {
        for (void* h : copies) net_free_handle(h);
    }
    return rc;
}

BRIDGE_EXPORT int KOVAObj_Unbox(void* arch_if, void* objref, unsigned char, wsobj* result_area, int64_t ws_free,
                                const _ExportedProcs* procs, char* errmsg) {
    return guarded(arch_if, procs, errmsg, KOVA_ERR_DOMAIN, [&] {
        // With no flags set, an object that has an array form comes back as its value, while one
        // without gets a further handle of its own.
        return net_to_apl_array(net_handle_target(objref), reinterpret_cast<uint8_t*>(result_area), ws_free, procs, 0);
    });
}

BRIDGE_EXPORT int KOVAObj_ClassRef(void* arch_if, void* objref, wsobj* result_area, int64_t ws_free,
                                   const _ExportedProcs* procs, char* errmsg) {
    return guarded(arch_if, procs, errmsg, KOVA_ERR_DOMAIN, [&] {
        MonoObject* type = net_call(VALUES_CLASS_OF, nullptr, {net_handle_target(objref)});
        // The flag forces a reference, so the type object is handed out as a handle whatever its
        // value is.
        return net_to_apl_array(type, reinterpret_cast<uint8_t*>(result_area), ws_free, procs, KOVA_RETURN_REFERENCE);
    });
}

BRIDGE_EXPORT int KOVAObj_Parent(void* arch_if, void* objref, unsigned char is_class_ref, wsobj* result_area,
                                 int64_t ws_free, const _ExportedProcs* procs, char* errmsg) {
    return guarded(arch_if, procs, errmsg, KOVA_ERR_DOMAIN, [&] {
        MonoBoolean is_class = is_class_ref;
        MonoObject* type = net_call(VALUES_BASE_OF, nullptr, {net_handle_target(objref), &is_class});
        // If the helper answers null, the result is a reference scalar with handle 0, not an
        // error.
        return net_to_apl_array(type, reinterpret_cast<uint8_t*>(result_area), ws_free, procs, KOVA_RETURN_REFERENCE);
    });
}

BRIDGE_EXPORT int KOVAObj_GetClass(void* arch_if, const wsobj* arg, wsobj* result_area, int64_t ws_free,
                                   const _ExportedProcs* procs, char* errmsg) {
    return guarded(arch_if, procs, errmsg, KOVA_ERR_DOMAIN, [&] {
        if (type_of(arg) != WSOBJ_CHAR) return int(KOVA_ERR_DOMAIN);
        MonoString* name = nullptr;
        if (int rc = text_argument(arg, CLASS_NAME_LIMIT, procs, name)) return rc;
        MonoObject* type = net_call(NET_FIND_NAMED_CLASS, bridge_of(arch_if), {name});
        return net_to_apl_array(type, reinterpret_cast<uint8_t*>(result_area), ws_free, procs, KOVA_RETURN_REFERENCE);
    });
}

BRIDGE_EXPORT int KOVAObj_LastException(void* arch_if, const wsobj* arg, wsobj* result_area, int64_t ws_free,
                                        const _ExportedProcs* procs, char* errmsg) {
    return guarded(arch_if, procs, errmsg, KOVA_ERR_DOMAIN, [&] {
        L::Integer which = 0;
        int64_t received = 0;
        // Exactly one integer is accepted: 1 asks for the exception object, 0 for its message
        // text. Other values are refused after the bridge has been asked.
        if (get_n_integers<L>(arg, &which, 1, &received) || received != 1) return int(KOVA_ERR_DOMAIN);
        MonoObject* last = net_call(NET_GET_LAST_EXCEPTION, bridge_of(arch_if), {});
        if (which == 1) {
            // The caller gets a new strong handle, independent of the bridge's own reference.
            // Without a recorded exception the handle is 0.
            write_object_scalar(reinterpret_cast<uint8_t*>(result_area), net_new_handle(last));
            return int(KOVA_OK);
        }
        if (which != 0) return int(KOVA_ERR_DOMAIN);
        // The buffer starts zeroed, so when no exception has been recorded the answer is an empty
        // text.
        char text[KOVA_MESSAGE_BYTES] = {};
        if (last) net_message_text(last, procs, text);
        return return_raw_text<L>(result_area, text, ws_free);
    });
}
