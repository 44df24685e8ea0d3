// The messages of a task's link, as both programs build and read them: the
// 32-byte header, the typed items that follow it, and the array records
// that array items carry.
//
// Invariants:
// - Every field of a message is little-endian while it is built or read
//   here.  A message from a big-endian sender is converted in place as it
//   arrives (swap_header_byte_order, then check_message_items) before any
//   field of it is used.
// - Nothing reads a received message before check_message_items has passed
//   it.  From then on every item lies inside the body, the items fill the
//   body exactly, every string ends inside its item, and every array record
//   (with each element record, in element order and without overlap) lies
//   inside its item, so readers need no further bounds checks.
// - A message never exceeds MESSAGE_SIZE_LIMIT bytes, nor a record
//   RECORD_SIZE_LIMIT bytes, nor a record's nesting RECORD_DEPTH_LIMIT.
#pragma once

#include <cstddef>
#include <cstdint>

// Sizes.
inline constexpr uint32_t MESSAGE_HEADER_BYTES = 32;
inline constexpr uint32_t ITEM_HEADER_BYTES = 16;
inline constexpr uint32_t MIN_ITEM_BYTES = 24;
inline constexpr uint32_t MESSAGE_BUFFER_BYTES = 1056768;
inline constexpr uint64_t MESSAGE_SIZE_LIMIT = 0x7FFFFFFF;
inline constexpr uint16_t MESSAGE_ITEM_LIMIT = 0xFFFF;

// What every sender writes into its headers.
inline constexpr uint8_t PROTOCOL_LEVEL = 3;
inline constexpr uint8_t ENGINE_WORD_SIZE = 8;
inline constexpr uint8_t FRONT_END_WORD_SIZE = 4;

// Header byte positions.
inline constexpr unsigned HEADER_BODY_LENGTH = 4;
inline constexpr unsigned HEADER_BYTE_ORDER = 8;
inline constexpr unsigned HEADER_WORD_SIZE = 9;
inline constexpr unsigned HEADER_LEVEL = 10;
inline constexpr unsigned HEADER_FLAGS = 11;
inline constexpr unsigned HEADER_CODE = 12;
inline constexpr unsigned HEADER_ITEM_COUNT = 14;
inline constexpr unsigned HEADER_VALUE = 16;
// A word of the header's reserved bytes: the capabilities the sender offers
// beyond its protocol level.  A peer that offers none writes 0 there, as
// every reserved byte.
inline constexpr unsigned HEADER_CAPABILITIES = 20;

// Capability bits.  Each side writes all that it has into every header; a
// side uses one only when the peer's last header offered it too.
// CAPABILITY_LINE_WIDTHS: the engine formats an input line sent with
// INPUT_LINE_WIDTHS to the width that comes with it.
inline constexpr uint32_t CAPABILITY_LINE_WIDTHS = 1;
inline constexpr uint32_t LINK_CAPABILITIES = CAPABILITY_LINE_WIDTHS;

// Bits of the header's flags byte.
inline constexpr uint8_t FLAG_ATTENTION = 1;

// The flag word of an input line (1004): with INPUT_LINE_BATCH set, every
// string item after the flag word is a line, run one after another as if
// typed, without a prompt to the front end between them; the session
// output of each is gathered apart and goes back as one string item per
// line run with the next ready-for-input (2004).  The batch stops early at
// a read for anything but immediate execution (STATE_BUSY_BITS in the
// state, 1006).  The rest of the word is the step mode.
inline constexpr int32_t INPUT_LINE_BATCH = 0x10000;
// With INPUT_LINE_WIDTHS also set (only to an engine that offers
// CAPABILITY_LINE_WIDTHS), an int item follows each line: the print width
// that line's output is formatted to, the session's own coming back when
// it ends unless the line set one itself.  A width outside the print
// width's range keeps the session's.
inline constexpr int32_t INPUT_LINE_WIDTHS = 0x20000;
inline constexpr int32_t STATE_BUSY_BITS = 0x6004;

// Message codes: the front end's requests, the engine's requests and the
// two replies.
enum MessageCode : uint16_t {
    REQ_FIRST = 1000,
    REQ_SET_WS_SIZE = 1000,
    REQ_GET_WS_SIZE = 1001,
    REQ_START_SESSION = 1002,
    REQ_END_SESSION = 1003,
    REQ_INPUT_LINE = 1004,
    REQ_WS_NOT_CLEAR = 1005,
    REQ_GET_STATE = 1006,
    REQ_GET_PRINT_WIDTH = 1007,
    REQ_SET_PRINT_WIDTH = 1008,
    REQ_GET_INDEX_ORIGIN = 1009,
    REQ_GET_TIME_FORMAT = 1010,
    REQ_COUNT_NAMES = 1011,
    REQ_GET_TEXT_BLOCK = 1012,
    REQ_LOOKUP_NAME = 1013,
    REQ_DEFINE_FROM_TEXT = 1014,
    REQ_GET_SYMBOL_COUNT = 1015,
    REQ_RESET_ITERATION = 1016,
    REQ_NOP = 1017,
    REQ_NEXT_ITEM = 1018,
    REQ_FIND_NAME = 1019,
    REQ_GET_ITEM_NAME = 1020,
    REQ_GET_ITEM_CLASS = 1021,
    REQ_GET_ITEM_FLAGS = 1022,
    REQ_CAN_CHART_ITEM = 1023,
    REQ_HAS_LATENT_EXPRESSION = 1024,
    REQ_GET_MAX_PATH = 1025,
    REQ_GET_LIBRARY_LIST = 1026,
    REQ_SET_MOUNT_TABLE = 1027,
    REQ_GET_ITEM_TEXT = 1028,
    REQ_GET_STOP_LINES = 1029,
    REQ_SET_STOP_LINE = 1030,
    REQ_NO_CURRENT_LINE = 1031,
    REQ_GET_SI_TEXT = 1032,
    REQ_GET_VALUE = 1033,
    REQ_GET_VALUE_PLAIN = 1034,
    REQ_GET_VALUE_TYPE = 1035,
    REQ_ATTENTION = 1036,
    REQ_SET_EDIT_RESULT = 1037,
    REQ_PACKAGE_WORKSPACE = 1038,
    REQ_FIX_DEFINITION = 1039,
    REQ_IS_EDITABLE = 1040,
    REQ_DESCRIBE_VALUE = 1041,
    REQ_GET_VALUE_BY_INDEX = 1042,
    REQ_CREATE_INSTANCE = 1043,
    REQ_GET_MEMBER_VALUE = 1044,
    REQ_GET_VARIABLE = 1045,
    REQ_GET_NAME_CLASS = 1046,
    REQ_ASSIGN_VARIABLE = 1047,
    REQ_SET_CLASS_PARENT = 1048,
    REQ_DELETE_MEMBER = 1049,
    REQ_GET_INSTANCE_INFO = 1050,
    REQ_GET_TIMESTAMP = 1051,
    REQ_GET_DEFINITION_INFO = 1052,
    REQ_GET_VALUE_BY_NAME = 1053,
    REQ_GET_VALUE_BY_NAME_PLAIN = 1054,
    REQ_ARRAY_TEXT_FORM = 1055,
    REQ_GET_WS_SETTINGS = 1056,
    REQ_GET_OBJECT_SERIAL = 1057,
    REQ_LIST_MEMBERS = 1058,
    REQ_GET_PROFILE_STATUS = 1059,
    REQ_PROFILE_CONTROL = 1060,
    REQ_GET_PROFILE_TOTALS = 1061,
    REQ_GET_PROFILE_STATE = 1062,
    REQ_GET_PROFILE_ENTRY = 1063,
    REQ_SET_PROFILE_RESULT = 1064,
    REQ_SET_RETAIN_WHITE_SPACE = 1065,
    REQ_POLL_R_EVENTS = 1066,
    REQ_GET_VALUE_DISPLAY = 1067,
    REQ_SET_VALUE = 1068,
    REQ_SET_MEMBER_VALUE = 1069,
    REQ_CREATE_CLASS = 1070,
    REQ_LAST = 1070,

    ENG_SESSION_ENDED = 2000,
    ENG_GET_CLIENT_FOLDERS = 2001,
    ENG_READ_KEY = 2002,
    ENG_READ_TEXT = 2003,
    ENG_READY_FOR_INPUT = 2004,
    ENG_SESSION_OUTPUT = 2005,
    ENG_SESSION_EDIT_LINE = 2006,
    ENG_SET_SESSION_CARET = 2007,
    ENG_GET_SESSION_INFO = 2008,
    ENG_SET_WORKSPACE_NAME = 2009,
    ENG_OPEN_EDITOR = 2010,
    ENG_SHOW_CHART = 2011,
    ENG_OPEN_PENDING_WINDOW = 2012,
    ENG_SET_TASK_FLAG = 2013,
    ENG_SET_FUNCTION_KEY = 2014,
    ENG_GET_FUNCTION_KEY = 2015,
    ENG_GUI_SET_PROPERTY = 2016,
    ENG_GUI_GET_PROPERTY = 2017,
    ENG_GUI_EVENT_QUEUE = 2018,
    ENG_GUI_OBJECT_IS_OPEN = 2019,
    ENG_GUI_CURRENT_EVENT_OBJECT = 2020,
    ENG_REPORT_STOP = 2021,
    ENG_PRINT = 2022,
    ENG_CALL_LIBRARY = 2023,
    ENG_HOST_COMMAND = 2024,
    ENG_WSFILE_OPEN = 2025,
    ENG_WSFILE_READ = 2026,
    ENG_WSFILE_WRITE = 2027,
    ENG_WSFILE_SEEK = 2028,
    ENG_WSFILE_CLOSE = 2029,
    ENG_WSFILE_DELETE = 2030,
    ENG_WSFILE_OPEN_WS = 2031,
    ENG_WSFILE_INFO = 2032,
    ENG_DELETE_FILE = 2033,
    ENG_WSFILE_CREATE_TEMP = 2034,
    ENG_LIST_FIRST = 2035,
    ENG_LIST_NEXT = 2036,
    ENG_LIST_END = 2037,
    ENG_GET_FILE_ERROR = 2038,
    ENG_LIST_FILES = 2039,
    ENG_NFILE_CREATE = 2040,
    ENG_NFILE_OPEN = 2041,
    ENG_NFILE_CLOSE = 2042,
    ENG_NFILE_ERASE = 2043,
    ENG_NFILE_SEEK = 2044,
    ENG_NFILE_READ = 2045,
    ENG_NFILE_WRITE = 2046,
    ENG_NFILE_RENAME = 2047,
    ENG_NFILE_RESIZE = 2048,
    ENG_NFILE_SET_TYPE = 2049,
    ENG_NFILE_INFO = 2050,
    ENG_NFILE_LOCK = 2051,
    ENG_2052 = 2052,
    ENG_CALL_LIBRARY_2 = 2053,
    ENG_SHOW_PROFILER = 2054,
    ENG_SAVE_PROFILE = 2055,

    REPLY_DONE = 3000,
    REPLY_VALUE = 3001,
};

// The text with which a lock request (2051) tells that another process
// holds the region.
inline constexpr const char* SEGMENT_LOCKED_TEXT = "File segment locked by another user";

// Kinds of item.
enum ItemKind : uint32_t {
    ITEM_INT32 = 0,
    ITEM_FLOAT64 = 1,
    ITEM_STRING = 2,
    ITEM_ARRAY = 3,
    ITEM_OFFSET = 4,
    ITEM_BYTES = 5,
    ITEM_ABSENT = 6,
    ITEM_INT64 = 7,
};
inline constexpr uint32_t ITEM_KIND_COUNT = 8;

// Item byte positions.
inline constexpr unsigned ITEM_KIND_POS = 0;
inline constexpr unsigned ITEM_SIZE_POS = 4;
inline constexpr unsigned ITEM_COUNT_POS = 8;

// The array record: byte positions, element types and limits.
inline constexpr unsigned RECORD_KIND = 0;
inline constexpr unsigned RECORD_TOTAL = 4;
inline constexpr unsigned RECORD_TYPE = 8;
inline constexpr unsigned RECORD_RANK_FIELD = 10;
inline constexpr unsigned RECORD_SHAPE = 12;
inline constexpr uint32_t RECORD_HEADER_BYTES = 12;
inline constexpr uint64_t RECORD_SIZE_LIMIT = 0x7FFFFFFF;
inline constexpr unsigned RECORD_MAX_RANK = 63;
inline constexpr int RECORD_DEPTH_LIMIT = 1000;

enum RecordType : uint8_t {
    RECORD_BOOL = 5,
    RECORD_INT = 7,
    RECORD_FLOAT = 9,
    RECORD_CHAR = 11,
    RECORD_REF = 14,
    RECORD_NESTED = 15,
};

// An overlay is an integer vector of length 0 carrying a payload: its type
// word, its one shape word 0, and a total of at least this.
inline constexpr uint32_t OVERLAY_TYPE_WORD = 0x40007;
inline constexpr uint32_t OVERLAY_MIN_TOTAL = 89;

// Little-endian fields at any alignment.
inline uint16_t load_le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t load_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t load_le64(const uint8_t* p) { return load_le32(p) | uint64_t(load_le32(p + 4)) << 32; }
inline void store_le16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void store_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void store_le64(uint8_t* p, uint64_t v) {
    store_le32(p, uint32_t(v));
    store_le32(p + 4, uint32_t(v >> 32));
}

// The header's fields.
struct MessageHeader {
    uint32_t body_length = 0;
    uint8_t big_endian = 0;
    uint8_t word_size = 0;
    uint8_t level = 0;
    uint8_t flags = 0;
    uint16_t code = 0;
    uint16_t item_count = 0;
    uint32_t value = 0;
    uint32_t capabilities = 0;
};

MessageHeader read_message_header(const uint8_t* message);
// Writes all 32 bytes: the fields, the other reserved bytes as zeros.
void write_message_header(uint8_t* message, const MessageHeader& header);

// Starts a message in place: a header with the code, the sender's word size,
// the protocol level and the capabilities, and no items.
void begin_message_header(uint8_t* message, uint16_t code, uint8_t word_size);

// Bytes of the whole message: header and body.
inline uint64_t message_total(const uint8_t* message) {
    return MESSAGE_HEADER_BYTES + uint64_t(load_le32(message + HEADER_BODY_LENGTH));
}

// Item size for `data_bytes` of data: 16 + the data rounded up to 8, never
// below 24.
uint64_t item_size_for(uint64_t data_bytes);

// Where the data of the next item of a message being built goes, and how
// many data bytes fit there in a buffer of `capacity` bytes.
uint8_t* next_item_data(uint8_t* message);
uint64_t next_item_room(const uint8_t* message, uint64_t capacity);

// Completes the next item, whose `data_bytes` of data are already in place
// at next_item_data: writes its header, zeroes its padding, and adds it to
// the body length and the item count.  False, with nothing changed, when it
// does not fit in `capacity` or the message has no room for another item.
bool commit_item(uint8_t* message, uint64_t capacity, uint32_t kind, uint32_t count, uint64_t data_bytes);

// Copies `data_bytes` from `data` as the data of the next item and commits
// it.  `data` may be null when `data_bytes` is 0.
bool append_item(uint8_t* message, uint64_t capacity, uint32_t kind, uint32_t count, const void* data,
                 uint64_t data_bytes);

// Reverses the multi-byte header fields of a big-endian sender's header.
void swap_header_byte_order(uint8_t* header);

// Checks the items of a received message of `length` bytes whose header is
// already in this machine's order, converting each item (and every record
// inside one) from a big-endian sender first when the header says so.
// Null when the message is sound, else a text saying what is wrong.
const char* check_message_items(uint8_t* message, uint64_t length);

// One item of a checked message.
struct MessageItem {
    uint32_t kind;
    uint32_t size;
    uint32_t count;
    uint8_t* data;
    uint64_t data_bytes;  // size less the item's header
};

// Item n (from 0) of a checked message; n must be below its item count.
MessageItem message_item(uint8_t* message, unsigned n);

// Checks that a record, and every record inside it, lies within `length`
// bytes and holds together.  Null when sound, else what is wrong.  A record
// of an element type outside RecordType is sound when its header is: only
// its converter can refuse it.
const char* check_array_record(const uint8_t* record, uint64_t length);

// Converts a record written by a big-endian sender in place, recursively,
// checking it as check_array_record does.  Null when sound.
const char* swap_array_byte_order(uint8_t* record, uint64_t length);

// Bytes of data of n elements of a record type (0 for other types).
uint64_t record_data_bytes(uint8_t type, uint64_t n);
