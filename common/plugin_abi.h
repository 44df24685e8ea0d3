/* The binary contract between the engine and the libraries it loads to do
 * work for APL code: external-class bridges ("kova64obj_%s", entry points
 * KOVAObj_*), SQL drivers (entry points KOVA_SQL*) and auxiliary processors
 * ("ap%d", entry point "processor").
 *
 * Plain C declarations, shared by the engine (the host side) and by the
 * plug-ins built in this tree (the wsobj routine library, the bridges and
 * the drivers).  Everything here is fixed by the 64-bit engine; the 32-bit
 * record form is described for the plug-ins that keep a 32-bit build.
 *
 * Arrays cross the boundary as wsobj records: the engine's own array block
 * as it lies in the workspace heap (without the owner back-reference that
 * precedes every heap block).  Arguments are passed by the address of their
 * record; a result is written as one record at the start of the result area
 * the engine hands over (nested items after it, inside its length).
 *
 * Every entry point that can fail returns an int: 0, or an interpreter
 * error number (KOVA_ERR_*), with an optional NUL-terminated text in the
 * caller's message buffer. */
#ifndef KOVA_PLUGIN_ABI_H
#define KOVA_PLUGIN_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Error numbers ------------------------------------------------------ */

enum {
    KOVA_OK = 0,
    KOVA_ERR_WS_FULL = 4,         /* also: the value does not fit the area */
    KOVA_ERR_SYNTAX = 8,
    KOVA_ERR_DOMAIN = 12,
    KOVA_ERR_RANK = 16,
    KOVA_ERR_LENGTH = 20,
    KOVA_ERR_NONCE = 24,          /* a feature the plug-in does not support */
    KOVA_ERR_VALUE = 28,          /* nothing to return (no pending event) */
    KOVA_ERR_FILE_IO = 68,        /* no memory, no handles */
    KOVA_ERR_DATA_DAMAGED = 80,   /* a driver lacks a required entry point */
    KOVA_ERR_FILE_LOCKED = 84,    /* a runtime in use by another task */
    KOVA_ERR_UNIT_NOT_FOUND = 88, /* a library that does not load */
    KOVA_ERR_SYSTEM_LIMIT = 104
};

/* ---- wsobj records ------------------------------------------------------ */

/* Type byte. */
enum {
    WSOBJ_BOOLEAN = 5,   /* packed, first element in the top bit of a word */
    WSOBJ_INTEGER = 7,   /* i64 (32-bit form: i32) */
    WSOBJ_FLOAT = 9,     /* IEEE double */
    WSOBJ_CHAR = 11,     /* one byte, interpreter character code */
    WSOBJ_OBJECT = 14,   /* u64 handle (32-bit form: u32); 0 is no object */
    WSOBJ_NESTED = 15    /* one element word per item: the byte offset of the
                            item's record from the record holding the word */
};

/* The type word: type | (4 x rank) << 16, read as one u32. */
#define WSOBJ_TYPE_WORD(type, rank) ((uint32_t)(type) | ((uint32_t)(4 * (rank)) << 16))
enum {
    WSOBJ_CHAR_SCALAR = 0x0000B,
    WSOBJ_CHAR_VECTOR = 0x4000B,
    WSOBJ_CHAR_MATRIX = 0x8000B,
    WSOBJ_BOOLEAN_VECTOR = 0x40005,
    WSOBJ_INTEGER_VECTOR = 0x40007,
    WSOBJ_INTEGER_MATRIX = 0x80007,
    WSOBJ_FLOAT_VECTOR = 0x40009,
    WSOBJ_OBJECT_SCALAR = 0x0000E,
    WSOBJ_NESTED_VECTOR = 0x4000F,
    WSOBJ_NESTED_MATRIX = 0x8000F
};

/* 64-bit form (the engine's).  All integers little-endian.
 *   0  u32  kind word: a plug-in writes 0; the engine overwrites it
 *   4  u64  length in bytes (unaligned): 16 + 8 x rank + data rounded up
 *            to a multiple of 8; a nested record's length covers its items
 *  12  u8   type      13 u8 0      14 u16 4 x rank
 *  16  u64  shape, one word per axis
 *  16 + 8 x rank: data
 * Bit 63 of a nested element word is the engine's own mark; a plug-in
 * leaves it clear. */
enum {
    WSOBJ_KIND = 0,
    WSOBJ_LENGTH = 4,
    WSOBJ_TYPE = 12,
    WSOBJ_RANK4 = 14,
    WSOBJ_SHAPE = 16,
    WSOBJ_HEADER_BYTES = 16,
    WSOBJ_WORD = 8
};

#pragma pack(push, 1)
typedef struct wsobj {
    uint32_t kind;
    uint64_t length;
    uint8_t type;
    uint8_t zero;
    uint16_t rank4;
    /* uint64_t shape[rank]; data follows */
} wsobj;

/* 32-bit form: the same order with 4-byte words; data rounded up to a
 * multiple of 4; Booleans 32 to a u32 word, first element in bit 31. */
typedef struct wsobj32 {
    uint32_t kind;
    uint32_t length;
    uint8_t type;
    uint8_t zero;
    uint16_t rank4;
    /* uint32_t shape[rank]; data follows */
} wsobj32;
#pragma pack(pop)

/* Address of the first shape word and of the data of a 64-bit record. */
static inline uint64_t* wsobj_shape(wsobj* r) { return (uint64_t*)((char*)r + WSOBJ_SHAPE); }
static inline char* wsobj_data(wsobj* r) { return (char*)r + WSOBJ_SHAPE + 2 * (size_t)r->rank4; }

/* ---- The callback table ------------------------------------------------- */

/* One static table in the engine, never written at run time, whose address
 * is passed as `procs` to every plug-in call.  Plug-ins use the character
 * entries; the SQL drivers only the first two of them. */
typedef struct _ExportedProcs {
    int64_t leading_word;                    /* 26; nobody reads it */
    int (*host_to_apl_char)(int c);          /* through the table in force */
    int (*apl_to_host_char)(int c);
    int (*poll_interrupt)(void);             /* 1 when an attention is pending */
    int (*task_service)(void);               /* reads one key from the front end */
    void (*put_char)(int c);                 /* interpreter character to the session */
    void (*put_text_plain)(const char* text);
    void (*put_text)(const char* text);      /* NUL-terminated interpreter text */
    int (*task_request_int)(int value);
    int (*task_request_int2)(int value1, int value2);
    const unsigned char* apl_to_host_table;  /* 256 bytes, fixed Windows pair */
    const unsigned char* host_to_apl_table;
    int (*unicode_to_apl_char)(int unit);    /* caller uses the low byte */
    int (*apl_char_to_unicode)(int c);       /* 0 gives a blank */
} _ExportedProcs;

#define KOVA_EXPORTED_PROCS_LEADING_WORD 26

/* Message buffers: bridges and auxiliary processors get 256 bytes of
 * interpreter text, SQL drivers 512 bytes of host text; the first byte is 0
 * before each call. */
#define KOVA_MESSAGE_BYTES 256
#define KOVA_SQL_MESSAGE_BYTES 512

/* The room the engine keeps back from the free workspace it hands over as
 * a result area: a plug-in is never given an area of fewer than 256 bytes. */
#define KOVA_RESULT_AREA_RESERVE 256

/* ---- External-class bridges --------------------------------------------- */

/* Library file name: the pattern with the lower-case architecture name
 * (".net" without its dot), through the platform's library search. */
#define KOVA_BRIDGE_LIBRARY_PATTERN "kova64obj_%s"
#define KOVA_MEMBER_NAME_LIMIT 1023

/* Bit 0 of return_flags: the caller wants a reference to the result object
 * rather than its conversion to an array. */
#define KOVA_RETURN_REFERENCE 1

/* Member kinds of KOVAObj_QuadNL and KOVAObj_QuadDESC, as bits. */
enum { KOVA_MEMBERS_FIELDS = 4, KOVA_MEMBERS_METHODS = 8, KOVA_MEMBERS_CONSTRUCTORS = 0x400 };

/* arch_if: the bridge's opaque state for one task, made by KOVAObj_Open and
 * passed first to every later call.  objref: an opaque handle issued by the
 * bridge, 0 for no object; the engine deletes each handle it receives once.
 * is_class_ref: 1 when the handle denotes a class.  ws_free: the bytes the
 * bridge may write at result_area.  For New, SetProperty, RunMethod and
 * Call the arguments are a copy in the free workspace with object numbers
 * replaced by handles (RunMethod and Call read it at result_area itself and
 * must finish reading before writing); for Eval, Setup, GetClass and
 * LastException the APL argument itself, read-only. */
typedef int (*KOVAObj_Open_fn)(void** arch_if_ptr, int* version_ptr);
typedef int (*KOVAObj_Close_fn)(void** arch_if_ptr);
typedef int (*KOVAObj_New_fn)(void* arch_if, void** objref, wsobj* args, const _ExportedProcs* procs,
                              char* errmsg);
typedef int (*KOVAObj_Delete_fn)(void* arch_if, void* objref);
typedef int (*KOVAObj_GetProperty_fn)(void* arch_if, void* objref, unsigned char is_class_ref,
                                      const char* member_name, wsobj* result_area, int64_t ws_free,
                                      const _ExportedProcs* procs, char* errmsg, int return_flags);
typedef int (*KOVAObj_SetProperty_fn)(void* arch_if, void* objref, unsigned char is_class_ref,
                                      const char* member_name, wsobj* value, const _ExportedProcs* procs,
                                      char* errmsg);
typedef int (*KOVAObj_RunMethod_fn)(void* arch_if, void* objref, unsigned char is_class_ref,
                                    const char* member_name, wsobj* args, wsobj* result_area, int64_t ws_free,
                                    const _ExportedProcs* procs, char* errmsg, int return_flags);
/* KOVAObj_ToString, KOVAObj_GetClassName, KOVAObj_Unbox, KOVAObj_Parent. */
typedef int (*KOVAObj_ObjectQuery_fn)(void* arch_if, void* objref, unsigned char is_class_ref,
                                      wsobj* result_area, int64_t ws_free, const _ExportedProcs* procs,
                                      char* errmsg);
/* KOVAObj_QuadNL, KOVAObj_QuadDESC. */
typedef int (*KOVAObj_MemberList_fn)(void* arch_if, void* objref, unsigned char is_class_ref, int code,
                                     wsobj* result_area, int64_t ws_free, const _ExportedProcs* procs,
                                     char* errmsg);
/* KOVAObj_GetNextEvent (28 when no event is pending), KOVAObj_GetEventArgs,
 * KOVAObj_GetEventTarget, KOVAObj_GetEventName. */
typedef int (*KOVAObj_Event_fn)(void* arch_if, wsobj* result_area, int64_t ws_free, const _ExportedProcs* procs,
                                char* errmsg);
/* KOVAObj_Eval, KOVAObj_Setup, KOVAObj_GetClass, KOVAObj_LastException. */
typedef int (*KOVAObj_ArgumentQuery_fn)(void* arch_if, const wsobj* arg, wsobj* result_area, int64_t ws_free,
                                        const _ExportedProcs* procs, char* errmsg);
typedef int (*KOVAObj_Call_fn)(void* arch_if, wsobj* args, wsobj* result_area, int64_t ws_free,
                               const _ExportedProcs* procs, char* errmsg, int return_flags);
typedef int (*KOVAObj_Clone_fn)(void* arch_if, void* objref, int64_t count, wsobj* result_area, int64_t ws_free,
                                const _ExportedProcs* procs, char* errmsg);
typedef int (*KOVAObj_ClassRef_fn)(void* arch_if, void* objref, wsobj* result_area, int64_t ws_free,
                                   const _ExportedProcs* procs, char* errmsg);
/* KOVAObj_Members is looked up but never called. */
typedef void (*KOVAObj_Members_fn)(void);

/* The 25 entry points in the order the engine keeps them; the first
 * KOVA_BRIDGE_REQUIRED_ENTRIES are required. */
#define KOVA_BRIDGE_ENTRY_NAMES                                                                                   \
    "KOVAObj_Open", "KOVAObj_Close", "KOVAObj_New", "KOVAObj_Delete", "KOVAObj_GetProperty",                     \
        "KOVAObj_SetProperty", "KOVAObj_RunMethod", "KOVAObj_ToString", "KOVAObj_GetClassName", "KOVAObj_QuadNL", \
        "KOVAObj_QuadDESC", "KOVAObj_GetNextEvent", "KOVAObj_GetEventArgs", "KOVAObj_GetEventTarget",            \
        "KOVAObj_GetEventName", "KOVAObj_Eval", "KOVAObj_Setup", "KOVAObj_Call", "KOVAObj_Clone",                 \
        "KOVAObj_Unbox", "KOVAObj_ClassRef", "KOVAObj_Parent", "KOVAObj_GetClass", "KOVAObj_Members",             \
        "KOVAObj_LastException"
#define KOVA_BRIDGE_ENTRY_COUNT 25
#define KOVA_BRIDGE_REQUIRED_ENTRIES 11

/* Interface versions the bridges of this system report through Open. */
#define KOVA_BRIDGE_VERSION 105
#define KOVA_BRIDGE_VERSION_R 102

/* ---- SQL drivers -------------------------------------------------------- */

/* The driver's state for one connection: a zeroed block inside the engine's
 * connection record; the driver keeps its environment and connection
 * handles there.  A named statement's block likewise holds the driver's
 * statement handle (its first pointer-sized word). */
#define KOVA_SQL_CONNECTION_BLOCK_BYTES 256
#define KOVA_SQL_STATEMENT_BLOCK_BYTES 256
#define KOVA_SQL_STATEMENT_NAME_LIMIT 127

/* The status: four 64-bit integers, zeroed by the engine before each call. */
enum { KOVA_SQL_STATUS_KIND = 0, KOVA_SQL_STATUS_CODE = 1, KOVA_SQL_STATUS_SPARE = 2, KOVA_SQL_STATUS_MORE = 3 };
#define KOVA_SQL_STATUS_WORDS 4

/* Status kinds. */
enum { KOVA_SQL_SUCCESS = 0, KOVA_SQL_BY_ENGINE = 1, KOVA_SQL_BY_DRIVER = 2, KOVA_SQL_BY_DATABASE = 3 };

/* The interface version that KOVA_SQLVersion writes. */
#define KOVA_SQL_DRIVER_VERSION 104

/* Every entry point but DataSources and Version begins with the connection
 * block, then: procs, result_area (where the value is written, one wsobj),
 * wsfree (its size), errmsg (512 bytes of host text), status (4 words).
 * `slot` is the address of a named statement's block, or null where the
 * command allows none.  `arg` is the whole ⎕SQL right argument. */
#define KOVA_SQL_LEAD \
    void *conn, const _ExportedProcs *procs, wsobj *result_area, int64_t wsfree, char *errmsg, int64_t *status

typedef int (*KOVA_SQLConnect_fn)(KOVA_SQL_LEAD, const char* text, const char* user, const char* password);
/* KOVA_SQLDisconnect, KOVA_SQLCommit, KOVA_SQLRollback. */
typedef int (*KOVA_SQLPlain_fn)(KOVA_SQL_LEAD);
typedef int (*KOVA_SQLHandle_fn)(KOVA_SQL_LEAD, void* slot);
/* KOVA_SQLDo (SQL text), KOVA_SQLIsolation (level text, or null to ask). */
typedef int (*KOVA_SQLText_fn)(KOVA_SQL_LEAD, const char* text);
typedef int (*KOVA_SQLPrepare_fn)(KOVA_SQL_LEAD, void* slot, const char* text);
typedef int (*KOVA_SQLExecute_fn)(KOVA_SQL_LEAD, void* slot, const wsobj* arg);
/* KOVA_SQLDescribe (slot or null), KOVA_SQLClose. */
typedef int (*KOVA_SQLStatement_fn)(KOVA_SQL_LEAD, void* slot);
typedef int (*KOVA_SQLFetch_fn)(KOVA_SQL_LEAD, void* slot, int64_t max_rows);
/* 0 off, 1 on, any other value (-1 from the engine) asks. */
typedef int (*KOVA_SQLAutocommit_fn)(KOVA_SQL_LEAD, int64_t mode);
/* KOVA_SQLTables, KOVA_SQLColumns, KOVA_SQLUnknown. */
typedef int (*KOVA_SQLArgument_fn)(KOVA_SQL_LEAD, const wsobj* arg);
/* KOVA_SQLDataSources, KOVA_SQLVersion: no connection block. */
typedef int (*KOVA_SQLDriver_fn)(const _ExportedProcs* procs, wsobj* result_area, int64_t wsfree, char* errmsg,
                                 int64_t* status);

/* The 18 entry points in the order the engine keeps them; all but
 * KOVA_SQLVersion are required. */
#define KOVA_SQL_ENTRY_NAMES                                                                                 \
    "KOVA_SQLConnect", "KOVA_SQLDisconnect", "KOVA_SQLCommit", "KOVA_SQLRollback", "KOVA_SQLHandle",       \
        "KOVA_SQLDo", "KOVA_SQLPrepare", "KOVA_SQLExecute", "KOVA_SQLDescribe", "KOVA_SQLFetch",           \
        "KOVA_SQLClose", "KOVA_SQLIsolation", "KOVA_SQLAutocommit", "KOVA_SQLTables", "KOVA_SQLColumns", \
        "KOVA_SQLDataSources", "KOVA_SQLVersion", "KOVA_SQLUnknown"
#define KOVA_SQL_ENTRY_COUNT 18

/* ---- Auxiliary processors ----------------------------------------------- */

#define KOVA_AP_LIBRARY_PATTERN "ap%d"
#define KOVA_AP_ENTRY_NAME "processor"
#define KOVA_AP_STATE_BYTES 256

/* Operations of the entry point. */
enum { KOVA_AP_INITIALISE = 1, KOVA_AP_CLOSE = 2, KOVA_AP_ASSIGN = 3, KOVA_AP_REFERENCE = 4 };

/* argument: initialise, a NUL-terminated name text (or a wsobj text, or
 * null); assign, the value's wsobj; reference, the result area, whose size
 * is area_size (0 for the other operations).  state: the processor's own
 * 256-byte block.  session: opaque to the processor.  reserved: 0. */
typedef int (*KOVA_processor_fn)(int64_t operation, void* argument, int64_t area_size, void* state, void* session,
                                 int64_t reserved, int64_t tie, const _ExportedProcs* procs);

#ifdef __cplusplus
}
#endif

#endif
