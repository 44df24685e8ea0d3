// The widening of 32-bit function records into this engine's lines.
#include "engine/workspace/old_records.h"

#include <algorithm>

#include "common/message_format.h"
#include "engine/runtime/line_record.h"

namespace {

constexpr const char* BAD_FUNCTION = "a function record does not hold together";
constexpr uint64_t OLD_INTEGER_BYTES = 4;
constexpr uint64_t LINE_HEAD = 4;  // flags, a zero byte, the label
constexpr uint32_t LONG_LENGTH = 0xFFFF;

[[noreturn]] void bad_function() { throw OldImageFault{BAD_FUNCTION}; }

// The length of the line or statement at `at` (0 where a run of them
// ends), read from its short or long length field; `head` takes the
// field's size.
uint64_t record_length(const OldImage& old, uint64_t at, uint64_t end, uint64_t& head) {
    if (end - at < 2) bad_function();
    uint64_t length = old.u16(at);
    head = 2;
    if (length == LONG_LENGTH) {
        if (end - at < 6) bad_function();
        length = old.u32(at + 2);
        head = 6;
    }
    return length;
}

void put_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A u16 length or count ending at `end` (65535: the u32 before it), moving
// `end` to its start; `low` is the lowest position it may take.
uint64_t length_backward(const OldImage& old, uint64_t& end, uint64_t low) {
    if (end < low + 2) bad_function();
    end -= 2;
    uint32_t v = old.u16(end);
    if (v != LONG_LENGTH) return v;
    if (end < low + 4) bad_function();
    end -= 4;
    return old.u32(end);
}

// Bytes of the old payload of a constant of `count` elements.
uint64_t old_payload_bytes(uint8_t type, uint64_t count) {
    switch (type) {
        case CONST_BOOLEAN:
            return (count + 63) / 64 * 8;
        case CONST_INTEGER:
            return count * OLD_INTEGER_BYTES;
        case CONST_FLOAT:
            return count * 8;
        default:
            return count;
    }
}

// The tokens of a statement, from `first` (after its marker) to `end`, in
// this engine's form.
std::vector<uint8_t> widen_tokens(const OldImage& old, uint64_t first, uint64_t end, const OldTokenMap& map) {
    // Each token is read from its last byte backwards and kept whole; the
    // list is turned round at the end.
    std::vector<std::vector<uint8_t>> tokens;
    uint64_t p = end;
    while (p > first) {
        uint8_t last = old.u8(p - 1);
        std::vector<uint8_t> t;
        if (is_name_token_end(last)) {
            if (p - first < 2) bad_function();
            uint16_t token = map(old.token(p - 2));
            t = {uint8_t(token >> 8), uint8_t(token)};
            p -= 2;
        } else if (is_constant_type(last)) {
            uint64_t at = p - 1;
            uint64_t count = length_backward(old, at, first);
            uint64_t bytes = old_payload_bytes(last, count);
            if (at - first < bytes) bad_function();
            uint64_t payload = at - bytes;
            if (last == CONST_INTEGER) {
                for (uint64_t i = 0; i < count; ++i) {
                    const uint8_t* e = old.data(payload + OLD_INTEGER_BYTES * i);
                    int32_t v = int32_t(uint32_t(e[0]) << 24 | uint32_t(e[1]) << 16 | uint32_t(e[2]) << 8 | e[3]);
                    uint64_t w = uint64_t(int64_t(v));
                    for (int k = 7; k >= 0; --k) t.push_back(uint8_t(w >> (8 * k)));
                }
            } else {
                t.assign(old.data(payload), old.data(payload) + bytes);
            }
            if (count < SHORT_COUNT_LIMIT) {
                put_u16(t, uint16_t(count));
            } else {
                put_u32(t, uint32_t(count));
                put_u16(t, STATEMENT_LONG_ESCAPE);
            }
            t.push_back(last);
            p = payload;
        } else {
            t = {last};
            p -= 1;
        }
        tokens.push_back(std::move(t));
    }
    std::vector<uint8_t> out;
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) out.insert(out.end(), it->begin(), it->end());
    return out;
}

// The statements of a line from `at` up to `end`, ending at its u16 0.
std::vector<uint8_t> widen_statements(const OldImage& old, uint64_t at, uint64_t end, const OldTokenMap& map) {
    std::vector<std::vector<uint8_t>> statements;
    for (;;) {
        uint64_t head;
        uint64_t length = record_length(old, at, end, head);
        if (length == 0) break;
        if (length < head + 1 || length > end - at || old.u8(at + head) != TOKEN_STATEMENT) bad_function();
        statements.push_back(widen_tokens(old, at + head + 1, at + length, map));
        at += length;
    }
    // One framing for the whole line: the long one only when a statement
    // has outgrown the short one.
    bool long_form = std::any_of(statements.begin(), statements.end(),
                                 [](const std::vector<uint8_t>& s) { return s.size() + 3 > SHORT_STATEMENT_LIMIT; });
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& s : statements) {
        if (long_form) {
            put_u16(out, STATEMENT_LONG_ESCAPE);
            if (s.size() + 7 > UINT32_MAX) bad_function();
            put_u32(out, uint32_t(s.size() + 7));
        } else {
            put_u16(out, uint16_t(s.size() + 3));
        }
        out.push_back(TOKEN_STATEMENT);
        out.insert(out.end(), s.begin(), s.end());
    }
    put_u16(out, 0);
    return out;
}

uint32_t swap32_at(uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
    return v;
}

// Swaps the record at `at` of the `bytes` at `base`, then its items.
bool swap_record_at(uint8_t* base, uint64_t bytes, uint64_t at, int depth) {
    if (depth > RECORD_DEPTH_LIMIT || at > bytes || bytes - at < RECORD_HEADER_BYTES) return false;
    uint8_t* r = base + at;
    uint64_t total = swap32_at(r + RECORD_TOTAL);
    std::swap(r[RECORD_RANK_FIELD], r[RECORD_RANK_FIELD + 1]);
    uint16_t rank_field = uint16_t(r[RECORD_RANK_FIELD] | r[RECORD_RANK_FIELD + 1] << 8);
    uint64_t rank = rank_field / 4;
    uint64_t header = RECORD_HEADER_BYTES + 4 * rank;
    if (total > bytes - at || rank_field % 4 != 0 || rank > RECORD_MAX_RANK || header > total) return false;
    // The element count, held below one more than the bits of the record
    // (a count past that cannot fit, whatever the type).
    uint64_t most = 8 * total + 1;
    uint64_t n = 1;
    for (uint64_t k = 0; k < rank; ++k) {
        uint64_t d = swap32_at(r + RECORD_SHAPE + 4 * k);
        n = d != 0 && n > most / d ? most : n * d;
    }
    uint64_t room = total - header;
    uint8_t* data = r + header;
    switch (r[RECORD_TYPE]) {
        case RECORD_BOOL:
            if ((n + 31) / 32 > room / 4) return false;
            for (uint64_t i = 0; i < (n + 31) / 32; ++i) swap32_at(data + 4 * i);
            return true;
        case RECORD_INT:
        case RECORD_REF:
            if (n > room / 4) return false;
            for (uint64_t i = 0; i < n; ++i) swap32_at(data + 4 * i);
            return true;
        case RECORD_FLOAT:
            if (n > room / 8) return false;
            for (uint64_t i = 0; i < n; ++i) {
                uint64_t v;
                std::memcpy(&v, data + 8 * i, 8);
                v = __builtin_bswap64(v);
                std::memcpy(data + 8 * i, &v, 8);
            }
            return true;
        case RECORD_CHAR:
            return n <= room;
        case RECORD_NESTED:
            if (n > room / 4) return false;
            for (uint64_t i = 0; i < n; ++i) {
                uint64_t item = swap32_at(data + 4 * i);
                if (item < header + 4 * n || item >= total || !swap_record_at(base, bytes, at + item, depth + 1))
                    return false;
            }
            // An empty nested array carries its prototype where its items
            // would start.
            if (n == 0 && room > RECORD_HEADER_BYTES) return swap_record_at(base, bytes, at + header, depth + 1);
            return true;
        default:
            return false;
    }
}

}  // namespace

bool swap_value_record(uint8_t* record, uint64_t bytes) { return swap_record_at(record, bytes, 0, 0); }

WidenedFunction ovpack_copy_tokens(const OldImage& old, uint32_t record, const OldTokenMap& map) {
    WidenedFunction f;
    if (record == 0 || !old.fits(record, OLD_FUNCTION_LINES)) bad_function();
    f.locked = old.u8(record + OLD_FUNCTION_FLAGS) & OLD_FUNCTION_LOCKED;
    f.header_word = old.u16(record + OLD_FUNCTION_HEADER_WORD);
    f.local_count = old.u16(record + OLD_FUNCTION_LOCALS);
    f.fix_time = old.u32(record + OLD_FUNCTION_FIX_TIME);
    f.fix_date = old.u32(record + OLD_FUNCTION_FIX_DATE);
    // Blocks follow their links; as many as the image could hold, so that a
    // cycle ends.
    uint64_t blocks_left = old.size() / OLD_FURTHER_LINES;
    uint64_t first = OLD_FUNCTION_LINES;
    for (uint64_t block = record; block != 0; block = old.u32(block + OLD_BLOCK_NEXT), first = OLD_FURTHER_LINES) {
        if (blocks_left-- == 0 || !old.fits(block, first)) bad_function();
        uint64_t size = old.u32(block + OLD_BLOCK_SIZE);
        if (size < first || !old.fits(block, size)) bad_function();
        uint64_t end = block + size;
        uint64_t at = block + first;
        for (;;) {
            uint64_t head;
            uint64_t length = record_length(old, at, end, head);
            if (length == 0) break;
            if (length < head + LINE_HEAD + 2 || length > end - at) bad_function();
            WidenedLine line;
            line.flags = old.u8(at + head);
            uint16_t label = old.u16(at + head + 2);
            line.label = label == 0 ? 0 : map(label);
            line.statements = widen_statements(old, at + head + LINE_HEAD, at + length, map);
            f.lines.push_back(std::move(line));
            at += length;
        }
    }
    if (f.lines.empty()) bad_function();
    return f;
}
