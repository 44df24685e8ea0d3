// The .NET runtime (Mono, embedded) as the bridge uses it: started once per
// process, with the managed helper assembly NetBridge.dll loaded from the
// folder that holds this library; the managed operations the bridge calls,
// by code; handles, strings, boxes and arrays.
//
// Managed objects are only ever held in locals of native frames (the
// collector scans the stacks of attached threads and pins what it finds
// there) or through GC handles; never in native heap memory.  A managed
// exception raised by an operation is thrown on as a ManagedFailure that
// holds a handle of the exception, so it survives until it is reported.
#pragma once

#include <mono/metadata/object.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// The managed operations: the NetBridge object's instance methods, then the
// static helpers of the Values class.
enum NetOp {
    NET_CONSTRUCTOR,
    NET_CREATE_NAMED_INSTANCE,
    NET_CREATE_INSTANCE_FROM_TYPE,
    NET_FIND_NAMED_CLASS,
    NET_GET_FIELD,
    NET_INVOKE_INSTANCE_METHOD,
    NET_SET_PROPERTY,
    NET_INVOKE_STATIC_METHOD,
    NET_QUAD_NL,
    NET_GET_USING,
    NET_SET_USING,
    NET_GET_BYREF,
    NET_SET_BYREF,
    NET_GET_ARG_ARRAY,
    NET_DEQUEUE_EVENT,
    NET_LATEST_EVENT_TARGET,
    NET_LATEST_EVENT_NAME,
    NET_LATEST_EVENT_ARGS,
    NET_GET_LAST_EXCEPTION,
    NET_SET_LAST_EXCEPTION,
    VALUES_KIND,
    VALUES_ELEMENT_KIND,
    VALUES_SHAPE,
    VALUES_BOOLEANS,
    VALUES_CHARACTERS,
    VALUES_INTEGERS,
    VALUES_FLOATS,
    VALUES_ITEMS,
    VALUES_AS_INTEGER,
    VALUES_AS_FLOAT,
    VALUES_SHAPED,
    VALUES_LIST_TEXTS,
    VALUES_TEXT_OF,
    VALUES_CLASS_NAME,
    VALUES_CLASS_OF,
    VALUES_BASE_OF,
    VALUES_RUNTIME_VERSION,
    VALUES_MESSAGE_OF,
    NET_OP_COUNT
};

// Value kinds of Values.Kind and element kinds of Values.ElementKind.
enum NetKind {
    NET_KIND_NONE = 0,
    NET_KIND_TEXT = 1,
    NET_KIND_ENUMERATION = 2,
    NET_KIND_ARRAY = 3,
    NET_KIND_BOOLEAN = 4,
    NET_KIND_CHARACTER = 5,
    NET_KIND_INTEGER = 6,
    NET_KIND_FLOAT = 7,
    NET_KIND_REFERENCE = 8,
    NET_KIND_NESTED = 9
};

// A managed exception on its way to the entry point that reports it.
struct ManagedFailure {
    uint32_t exception_handle;
};

// Starts the runtime and loads the helper assembly on the first call; true
// when the runtime is usable.  Every later call attaches the calling thread.
bool net_runtime_ready();

// Runs operation `op` on `self` (the bridge object; null for the static
// helpers) with arguments as mono_runtime_invoke takes them: objects as
// themselves, values by address.  Throws ManagedFailure.
MonoObject* net_call(NetOp op, MonoObject* self, std::initializer_list<void*> args);

// A new bridge object (its parameterless constructor run).
MonoObject* net_new_bridge();

// Strong GC handles as the pointer-sized handles of the interface; 0 is
// the null object.
void* net_new_handle(MonoObject* object);
MonoObject* net_handle_target(void* handle);
void net_free_handle(void* handle);

// Strings, boxes and arrays.
MonoString* net_string(const uint16_t* units, size_t count);
MonoObject* net_box_integer(int64_t value);  // Int32 when it fits, else Int64
MonoObject* net_box_float(double value);
MonoObject* net_box_char(uint16_t unit);
MonoArray* net_object_array(size_t count);
MonoArray* net_value_array(size_t count);    // element type ValueType
MonoArray* net_string_array(size_t count);
MonoArray* net_int32_array(size_t count);
void net_array_set(MonoArray* array, size_t index, MonoObject* item);
MonoObject* net_array_get(MonoArray* array, size_t index);
int64_t net_unbox_integer(MonoObject* box);  // of a boxed Int32 or Int64
double net_unbox_float(MonoObject* box);
bool net_unbox_boolean(MonoObject* box);
