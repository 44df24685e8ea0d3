// Test helpers for wsobj records: a callback table over the engine's
// character tables, builders of argument records in either form, and a
// short text rendering of a result record for comparisons.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "common/wsobj.h"

namespace wsobj_test {

inline int to_apl(int c) { return AnsiToApl(uint8_t(c)); }
inline int to_host(int c) { return AplToAnsi(uint8_t(c)); }
inline int from_unicode(int u) { return unicode_to_apl(uint32_t(u)); }
inline int to_unicode(int c) { return apl_to_unicode(uint8_t(c)); }

inline const _ExportedProcs PROCS = {26,      to_apl,  to_host, nullptr, nullptr, nullptr,      nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, from_unicode, to_unicode};

// APL text of host text, and back.
inline std::string apl(const std::string& host) {
    std::string out;
    for (char c : host) out += char(AnsiToApl(uint8_t(c)));
    return out;
}
inline std::string host(const uint8_t* chars, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += char(AplToAnsi(chars[i]));
    return out;
}

template <class L>
struct Records {
    using Bytes = std::vector<uint8_t>;

    static Bytes make(uint8_t type, std::vector<uint64_t> shape, const void* data, size_t bytes) {
        size_t at = wsobj_data_offset<L>(uint32_t(shape.size()));
        Bytes r(wsobj_padded<L>(at + bytes) + L::WORD, 0);
        wsobj_write_header<L>(r.data(), wsobj_padded<L>(at + bytes), type, uint32_t(shape.size()), shape.data());
        if (bytes) std::memcpy(r.data() + at, data, bytes);
        return r;
    }
    static Bytes chars(const std::string& host_text, std::vector<uint64_t> shape) {
        std::string a = apl(host_text);
        return make(WSOBJ_CHAR, shape, a.data(), a.size());
    }
    static Bytes text(const std::string& host_text) { return chars(host_text, {host_text.size()}); }
    static Bytes integers(std::vector<typename L::Integer> v, std::vector<uint64_t> shape) {
        return make(WSOBJ_INTEGER, shape, v.data(), v.size() * L::WORD);
    }
    static Bytes floats(std::vector<double> v, std::vector<uint64_t> shape) {
        return make(WSOBJ_FLOAT, shape, v.data(), v.size() * 8);
    }
    static Bytes booleans(const std::vector<int>& bits, std::vector<uint64_t> shape) {
        constexpr size_t per_word = L::WORD * 8;
        std::vector<typename L::Word> words(bits.size() / per_word + 1, 0);
        for (size_t i = 0; i < bits.size(); ++i) {
            if (bits[i]) words[i / per_word] |= typename L::Word(1) << (per_word - 1 - i % per_word);
        }
        return make(WSOBJ_BOOLEAN, shape, words.data(), bits.empty() ? 0 : words.size() * L::WORD);
    }
    static Bytes objects(std::vector<typename L::Integer> v, std::vector<uint64_t> shape) {
        return make(WSOBJ_OBJECT, shape, v.data(), v.size() * L::WORD);
    }
    static Bytes nested(const std::vector<Bytes>& items) {
        size_t header = wsobj_data_offset<L>(1) + items.size() * L::WORD;
        Bytes r(header, 0);
        for (size_t i = 0; i < items.size(); ++i) {
            wsobj_set_word<L>(r.data(), wsobj_data_offset<L>(1) + i * L::WORD, typename L::Word(r.size()));
            r.insert(r.end(), items[i].begin(), items[i].begin() + wsobj_length<L>(items[i].data()));
        }
        uint64_t n = items.size();
        wsobj_write_header<L>(r.data(), r.size(), WSOBJ_NESTED, 1, &n);
        return r;
    }
};

// A record as text: a character vector in quotes ('abc'), numbers as they
// are (1.5), Booleans with a b (b1), other shapes and empties with their
// shape in brackets ([2 3]1 2 3 4 5 6, [0]), nested items in braces, object
// handles as @ (@0 for the null handle).  With `small_handles` a handle
// below 16 shows its number (@3) and any other one shows as @ref, for
// bridges whose small handles stand for fixed objects.
template <class L>
std::string render(const uint8_t* r, bool small_handles = false) {
    uint32_t rank = wsobj_rank<L>(r);
    uint64_t count = wsobj_count<L>(r);
    uint8_t type = wsobj_type<L>(r);
    const uint8_t* data = r + wsobj_data_offset<L>(rank);
    std::string out;
    if (type == WSOBJ_CHAR && rank == 1 && count > 0) return "'" + host(data, count) + "'";
    if (rank != 0 && !(rank == 1 && type != WSOBJ_CHAR && type != WSOBJ_NESTED && count > 1)) {
        out += "[";
        for (uint32_t a = 0; a < rank; ++a) out += (a ? " " : "") + std::to_string(wsobj_axis<L>(r, a));
        out += "]";
    }
    if (type == WSOBJ_CHAR) return out + "'" + host(data, count) + "'";
    for (uint64_t i = 0; i < count; ++i) {
        if (i && type != WSOBJ_NESTED) out += " ";
        char buf[40];
        switch (type) {
        case WSOBJ_BOOLEAN: {
            auto word = wsobj_word<L>(data, L::WORD * (i / (L::WORD * 8)));
            out += "b" + std::to_string((word >> (L::WORD * 8 - 1 - i % (L::WORD * 8))) & 1);
            break;
        }
        case WSOBJ_INTEGER: out += std::to_string(typename L::Integer(wsobj_word<L>(data, L::WORD * i))); break;
        case WSOBJ_FLOAT: {
            double d;
            std::memcpy(&d, data + 8 * i, 8);
            std::snprintf(buf, sizeof buf, "%g", d);
            out += buf;
            break;
        }
        case WSOBJ_NESTED: out += "{" + render<L>(r + wsobj_word<L>(data, L::WORD * i), small_handles) + "}"; break;
        case WSOBJ_OBJECT: {
            auto handle = wsobj_word<L>(data, L::WORD * i);
            if (!small_handles) out += handle ? "@" : "@0";
            else out += handle < 16 ? "@" + std::to_string(handle) : std::string("@ref");
            break;
        }
        default: out += "?"; break;
        }
    }
    return out;
}

}  // namespace wsobj_test
