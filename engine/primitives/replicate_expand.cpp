// Replicate and expand.  The counts are summarised first (before anything
// is allocated), the result is allocated once at its full size, and a copy
// loop walks the counts for every row, moving whole slices: byte blocks of
// m elements for every type but Boolean, runs of m bits a word at a time
// for Boolean data (a compress of single Boolean elements gathers each
// mask word's bits at once).  A nested result holds item offsets into the
// right argument (fill entries marked) until it is finished from the right
// argument.
//
// The loops work on raw data pointers taken after the allocation; nothing
// inside them allocates.
#include "engine/primitives/replicate_expand.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "common/apl_chars.h"
#include "common/multiversion.h"
#include "engine/core/interrupts.h"
#include "engine/primitives/axis.h"
#include "engine/primitives/enclose.h"
#include "engine/primitives/gather.h"
#include "engine/primitives/scalar_kernels.h"
#include "engine/primitives/shape.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"

namespace {

// Integer counts summed at once, and the magnitude below 2*SMALL_COUNT_BITS
// that lets a block of them be summed without a test per count.
constexpr uint64_t SUMMARY_BLOCK = 2048;
constexpr unsigned SMALL_COUNT_BITS = 52;

// The counts on the left, read by index from raw data.  A single count
// stands for as many counts as the caller asks for.
struct Counts {
    const uint8_t* data;
    uint8_t type;
    uint64_t n;
    Workspace* ws;

    int64_t at(uint64_t j) const {
        if (n == 1) j = 0;
        switch (type) {
        case TYPE_BOOL: return bool_element(reinterpret_cast<const uint64_t*>(data), j);
        case TYPE_INT: return reinterpret_cast<const int64_t*>(data)[j];
        case TYPE_FLOAT: {
            int64_t v;
            if (double_words_to_integer(reinterpret_cast<const double*>(data)[j], v) == 0) domain_error(ws);
            return v;
        }
        default: domain_error(ws);
        }
    }
};

Counts read_counts(Workspace* ws) {
    const ElementCursor& c = cursor_at(ws, LEFT_CURSOR_POS);
    return {ws_ptr(ws, cursor_array(ws, LEFT_CURSOR_POS) + c.start), cursor_type(ws, LEFT_CURSOR_POS), c.count, ws};
}

// S (the sum of the magnitudes), P (the positive counts) and Z (the zero
// counts).  WS FULL when S does not fit.
struct Summary {
    uint64_t sum = 0;
    uint64_t positive = 0;
    uint64_t zero = 0;
};

uint64_t magnitude(int64_t x) { return x < 0 ? uint64_t(0) - uint64_t(x) : uint64_t(x); }

// Boolean counts are summed by counting the ones a word at a time (the
// unused bits of the last word are masked off).
Summary boolean_summary(const Counts& counts) {
    const uint64_t* words = reinterpret_cast<const uint64_t*>(counts.data);
    uint64_t full = counts.n / 64;
    uint64_t ones = 0;
    for (uint64_t w = 0; w < full; ++w) ones += uint64_t(__builtin_popcountll(words[w]));
    if (counts.n % 64) ones += uint64_t(__builtin_popcountll(words[full] & ~(~uint64_t(0) >> (counts.n % 64))));
    return {ones, ones, counts.n - ones};
}

// Adds count x to the summary; false when the sum overflows.
bool add_count(Summary& s, int64_t x) {
    s.positive += x > 0;
    s.zero += x == 0;
    uint64_t before = s.sum;
    s.sum += magnitude(x);
    return s.sum >= before;
}

// The summary of the m counts of a block, its sum taken modulo 2*64, and
// in `high` the bits of their magnitudes together: one vectorised pass.
KOVA_MULTIVERSION
Summary summarise_block(const int64_t* block, uint64_t m, uint64_t& high) {
    Summary b;
    uint64_t bits = 0;
    for (uint64_t j = 0; j < m; ++j) {
        uint64_t v = magnitude(block[j]);
        b.sum += v;
        b.positive += block[j] > 0;
        b.zero += block[j] == 0;
        bits |= v;
    }
    high = bits;
    return b;
}

// Integer counts are summed a block at a time without a test per count:
// the sum of a block whose magnitudes are all below 2*52 cannot overflow,
// and only a block holding a larger one is summed count by count.
Summary integer_summary(const int64_t* k, uint64_t n, Workspace* ws) {
    Summary s;
    for (uint64_t j0 = 0; j0 < n; j0 += SUMMARY_BLOCK) {
        const int64_t* block = k + j0;
        uint64_t m = std::min(SUMMARY_BLOCK, n - j0);
        uint64_t high;
        Summary b = multiversioned(&summarise_block)(block, m, high);
        if (high >> SMALL_COUNT_BITS) {
            b = Summary{};
            for (uint64_t j = 0; j < m; ++j)
                if (!add_count(b, block[j])) ws_full_error(ws);
        }
        s.positive += b.positive;
        s.zero += b.zero;
        s.sum += b.sum;
        if (s.sum < b.sum) ws_full_error(ws);
        poll_element_counter(j0 + m, ws);
    }
    return s;
}

Summary count_summary(const Counts& counts, Workspace* ws) {
    if (counts.type == TYPE_BOOL) return boolean_summary(counts);
    if (counts.type == TYPE_INT) return integer_summary(reinterpret_cast<const int64_t*>(counts.data), counts.n, ws);
    Summary s;
    for (uint64_t j = 0; j < counts.n; ++j) {
        if (!add_count(s, counts.at(j))) ws_full_error(ws);
        poll_element_counter(j + 1, ws);
    }
    return s;
}

// The geometry of the right argument around the axis acted on.
struct Slices {
    uint64_t axis;
    uint64_t length;  // L
    uint64_t outer;   // rows
    uint64_t size;    // m, elements in one slice
    unsigned rank;
};

Slices take_axis(uint32_t flags, uint64_t descriptor, Workspace* ws) {
    Slices g{};
    g.axis = get_axis_argument(g.length, flags, descriptor, ws);
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    g.rank = array_rank(ws, b);
    const uint64_t* shape = array_shape(ws, b);
    g.outer = 1;
    g.size = 1;
    for (unsigned k = 0; k < g.rank; ++k) {
        if (k < g.axis) g.outer *= shape[k];
        if (k > g.axis) g.size *= shape[k];
    }
    return g;
}

// Allocates the result: the right argument's shape with the axis given
// `new_length` (a scalar right gives a vector), of the right argument's
// type.  WS FULL when the element count overflows, unless a length is 0.
// The holes in the heap are closed past the threshold only when the room
// above the heap top may be smaller than a nested result takes.
uint64_t allocate_result(const Slices& g, uint64_t new_length, Workspace* ws) {
    uint8_t type = cursor_type(ws, RIGHT_CURSOR_POS);
    unsigned rank = g.rank == 0 ? 1 : g.rank;
    uint64_t count = 1;
    bool overflow = false, empty = new_length == 0;
    uint64_t lengths[MAX_RANK];
    const uint64_t* shape = array_shape(ws, cursor_array(ws, RIGHT_CURSOR_POS));
    for (unsigned k = 0; k < rank; ++k) {
        lengths[k] = k == g.axis ? new_length : shape[k];
        if (lengths[k] == 0) empty = true;
        overflow = overflow || mul_checked_u64(&count, lengths[k]);
    }
    if (empty) {
        count = 0;
    } else if (overflow || count > uint64_t(INT64_MAX)) {
        ws_full_error(ws);
    }
    if (type == TYPE_NESTED)
        compact_heap_when_short(repeated_items_room(count, rank, cursor_array(ws, RIGHT_CURSOR_POS), ws), ws);
    alloc_final_array(int64_t(count), 4 * rank, type, 0, ws);
    uint64_t result = new_array_block(ws);
    std::memcpy(array_shape(ws, result), lengths, 8 * uint64_t(rank));
    cursor_init_result(ws);
    return result;
}

// Counts read at once by the copy of one-element slices, and the bytes of
// one store that writes an element's copies.
constexpr uint64_t REPEAT_BLOCK = 256;
constexpr uint64_t REPEAT_STORE_BYTES = 32;

typedef uint64_t Words4 __attribute__((vector_size(REPEAT_STORE_BYTES)));
typedef uint8_t Bytes32 __attribute__((vector_size(REPEAT_STORE_BYTES)));

// Appends from[j] k[j] times, for the m counts of a block, at `w` of `to`
// when every count is below the W elements of one store and the result,
// of `capacity` elements, has room for W past the block's last copy: each
// count's place receives one store of W copies of its element and the
// next place is k[j] further on, so nothing branches on a count.  False,
// with nothing written, when the block does not qualify (a negative count
// shows as a huge one).
template <class T, class Vector>
inline bool repeat_small_counts(T* to, uint64_t& w, uint64_t capacity, const T* from, const int64_t* k, uint64_t m) {
    constexpr uint64_t W = REPEAT_STORE_BYTES / sizeof(T);
    uint64_t high = 0, sum = 0;
    for (uint64_t j = 0; j < m; ++j) {
        high |= uint64_t(k[j]);
        sum += uint64_t(k[j]);
    }
    if (high >= W || capacity - w < sum + W) return false;
    uint64_t at = w;
    for (uint64_t j = 0; j < m; ++j) {
        Vector copies = Vector{} + from[j];
        std::memcpy(to + at, &copies, sizeof copies);
        at += uint64_t(k[j]);
    }
    w = at;
    return true;
}

KOVA_MULTIVERSION
bool repeat_small_words(uint64_t* to, uint64_t& w, uint64_t capacity, const uint64_t* from, const int64_t* k,
                        uint64_t m) {
    return repeat_small_counts<uint64_t, Words4>(to, w, capacity, from, k, m);
}

KOVA_MULTIVERSION
bool repeat_small_bytes(uint8_t* to, uint64_t& w, uint64_t capacity, const uint8_t* from, const int64_t* k,
                        uint64_t m) {
    return repeat_small_counts<uint8_t, Bytes32>(to, w, capacity, from, k, m);
}

// A single count up to this repeats the bits of a Boolean right argument a
// byte at a time through SPREAD_BITS; a larger one writes each bit's
// copies as runs of up to 64.
constexpr uint64_t SPREAD_TABLE_COUNTS = 8;

// of[t - 2][b]: the bits of byte b (its first element the top bit), each
// repeated t times, in the top 8t bits of a word.
struct SpreadTable {
    uint64_t of[SPREAD_TABLE_COUNTS - 1][256];
};

constexpr SpreadTable make_spread_table() {
    SpreadTable table{};
    for (unsigned t = 2; t <= SPREAD_TABLE_COUNTS; ++t)
        for (unsigned b = 0; b < 256; ++b)
            for (unsigned j = 0; j < 8; ++j)
                if ((b >> (7 - j)) & 1) table.of[t - 2][b] |= (~uint64_t(0) << (64 - t)) >> (j * t);
    return table;
}

constexpr SpreadTable SPREAD_BITS = make_spread_table();

// Writes each of the n bits of the words at `from` `times` times (1 or
// more) at the words at `to`, a word of `from` at a time.  The writer is a
// local the loop keeps in registers.
void repeat_each_bit(unaligned_u64* to, const unaligned_u64* from, uint64_t n, uint64_t times, Workspace* ws) {
    BitRunWriter out{to};
    const uint64_t* table = times <= SPREAD_TABLE_COUNTS && times > 1 ? SPREAD_BITS.of[times - 2] : nullptr;
    uint64_t whole_words = times / 64;
    unsigned tail = unsigned(times % 64);
    uint64_t tail_mask = top_bits_mask(tail);
    for (uint64_t w = 0; w * 64 < n; ++w) {
        unsigned used = unsigned(std::min<uint64_t>(64, n - w * 64));
        uint64_t x = from[w] & top_bits_mask(used);
        if (times == 1) {
            out.put(x, used);
        } else if (table) {
            for (unsigned j = 0; j < used; j += 8)
                out.put(table[(x >> (56 - j)) & 0xFF], unsigned(std::min(8u, used - j) * times));
        } else {
            for (unsigned j = 0; j < used; ++j) {
                uint64_t copies = uint64_t(0) - ((x >> (63 - j)) & 1);
                for (uint64_t k = 0; k < whole_words; ++k) out.put(copies, 64);
                if (tail != 0) out.put(copies & tail_mask, tail);
            }
        }
        poll_element_counter((w + 1) * 64, ws);
    }
    out.finish();
}

// Counts of Boolean elements below this are appended eight elements at a
// time: the copies of eight elements then fill at most 56 bits of a word.
constexpr uint64_t SMALL_BIT_COUNT = 8;

// Whether each of the 64 counts at k is 0 to SMALL_BIT_COUNT - 1 (a
// negative count shows as a huge one).
inline bool small_bit_counts(const int64_t* k) {
    uint64_t high = 0;
    for (unsigned j = 0; j < 64; ++j) high |= uint64_t(k[j]);
    return high < SMALL_BIT_COUNT;
}

// Appends each of the 64 bits of x (the first the top one) k[j] times, for
// counts below SMALL_BIT_COUNT, and returns the bits appended.  The copies
// of eight bits are made in one word without a branch on the data: bit j's
// run lies between the places that the counts before it and its own
// reach, all ones past the first place less all ones past the second, and
// is kept when bit j is 1.
inline uint64_t repeat_bits_small_counts(BitRunWriter& out, uint64_t x, const int64_t* k) {
    uint64_t total = 0;
    for (unsigned first = 0; first < 64; first += 8) {
        uint64_t copies = 0, past_start = ~uint64_t(0);
        unsigned width = 0;
#pragma GCC unroll 8
        for (unsigned j = first; j < first + 8; ++j) {
            width += unsigned(k[j]);
            uint64_t past_end = ~uint64_t(0) >> width;
            copies |= (past_start ^ past_end) & uint64_t(int64_t(x << j) >> 63);
            past_start = past_end;
        }
        out.put(copies, width);
        total += width;
    }
    return total;
}

// Appends each of the top m bits of x k[j] times (a negative count: that
// many 0s), each count's copies as runs of up to 64, and returns the bits
// appended.
inline uint64_t repeat_bits_counted(BitRunWriter& out, uint64_t x, const int64_t* k, unsigned m) {
    uint64_t total = 0;
    for (unsigned j = 0; j < m; ++j) {
        uint64_t left = magnitude(k[j]);
        uint64_t copies = uint64_t(0) - (((x >> (63 - j)) & 1) & uint64_t(k[j] > 0));
        total += left;
        for (; left >= 64; left -= 64) out.put(copies, 64);
        // A run of 0 bits appends nothing.
        out.put(copies & ~(~uint64_t(0) >> left), unsigned(left));
    }
    return total;
}

// Each bit set where the count of set bits of b at or below it is odd.
inline uint64_t prefix_parity(uint64_t b) {
    b ^= b << 1;
    b ^= b << 2;
    b ^= b << 4;
    b ^= b << 8;
    b ^= b << 16;
    b ^= b << 32;
    return b;
}

// The bits of x that m selects, packed at the bottom of the result in
// their order: without branches, in six rounds that move each selected bit
// right by 1, 2, 4 … 32 places as far as the unselected bits below it say.
inline uint64_t gather_selected_bits(uint64_t x, uint64_t m) {
    x &= m;
    uint64_t below = ~m << 1;
    for (unsigned i = 0; i < 6; ++i) {
        // Bits with an odd count of unselected bits below them move by 2^i
        // in this round.
        uint64_t odd = prefix_parity(below);
        uint64_t moving = odd & m;
        m = (m ^ moving) | (moving >> (1u << i));
        uint64_t t = x & moving;
        x = (x ^ t) | (t >> (1u << i));
        below &= ~odd;
    }
    return x;
}

// The low bits of x placed, in their order, at the bits that m selects
// (the inverse of gather_selected_bits): the moves of its six rounds are
// worked out first, then undone from the widest down.
inline uint64_t scatter_bits(uint64_t x, uint64_t m) {
    uint64_t moving[6], selected = m, below = ~m << 1;
    for (unsigned i = 0; i < 6; ++i) {
        uint64_t odd = prefix_parity(below);
        moving[i] = odd & m;
        m = (m ^ moving[i]) | (moving[i] >> (1u << i));
        below &= ~odd;
    }
    for (unsigned i = 6; i-- > 0;) x = (x & ~moving[i]) | ((x << (1u << i)) & moving[i]);
    return x & selected;
}

// Appends slices to the result: copies of slices of the right argument,
// or fill slices.  For a nested result it writes item offsets into the
// right argument, and marked offsets of the prototype's item for fills.
class SliceWriter {
public:
    SliceWriter(const Slices& g, Workspace* ws) : m_(g.size), ws_(ws) {
        type_ = cursor_type(ws, RIGHT_CURSOR_POS);
        uint64_t right = cursor_array(ws, RIGHT_CURSOR_POS);
        right_block_ = right;
        source_ = ws_ptr(ws, right + cursor_at(ws, RIGHT_CURSOR_POS).start);
        target_ = ws_ptr(ws, cursor_data(ws, RESULT_CURSOR_POS));
        bytes_ = element_size_of_type(type_);
        capacity_ = cursor_at(ws, RESULT_CURSOR_POS).count;
        empty_prototype_ = type_ == TYPE_NESTED ? stored_prototype(ws, right) : 0;
    }

    // Appends slice `slice` (counted over the whole right argument) `times`
    // times.
    void copy(uint64_t slice, uint64_t times) {
        uint64_t from = slice * m_;
        for (uint64_t t = 0; t < times; ++t) {
            if (type_ == TYPE_BOOL && m_ == 1) {
                set_bool_element(reinterpret_cast<uint64_t*>(target_), written_,
                                 bool_element(reinterpret_cast<const uint64_t*>(source_), from));
            } else if (type_ == TYPE_BOOL) {
                // A row of bits moves a word at a time.
                copy_bits(ws_offset_of(ws_, target_), written_, ws_offset_of(ws_, source_), from, m_, ws_);
            } else {
                std::memcpy(target_ + written_ * bytes_, source_ + from * bytes_, m_ * bytes_);
            }
            written_ += m_;
        }
    }

    // Appends `times` fill slices; for a nested right the fill is the
    // prototype of the first item of slice `prototype_slice`, or the
    // stored prototype of an empty right.
    void fill(uint64_t times, uint64_t prototype_slice, bool right_empty) {
        uint64_t n = times * m_;
        switch (type_) {
        case TYPE_BOOL: {
            uint64_t* r = reinterpret_cast<uint64_t*>(target_);
            for (uint64_t k = 0; k < n; ++k) set_bool_element(r, written_ + k, false);
            break;
        }
        case TYPE_CHAR: std::memset(target_ + written_, APL_BLANK, n); break;
        case TYPE_NESTED: {
            uint64_t source_item = right_empty ? empty_prototype_ - right_block_
                                               : ws_load<uint64_t>(ws_, ws_offset_of(ws_, source_) +
                                                                            8 * prototype_slice * m_);
            for (uint64_t k = 0; k < n; ++k)
                ws_store<uint64_t>(ws_, ws_offset_of(ws_, target_) + 8 * (written_ + k), FILL_ENTRY | source_item);
            break;
        }
        default: std::memset(target_ + written_ * bytes_, 0, n * bytes_); break;
        }
        written_ += n;
    }

    // Appends the one-element slices first + j for the bits j of `word`
    // (from the top) that are set: Boolean ones as one run of bits; a run
    // of 64 as one block; elements of
    // 8 bytes or 1 byte, when the word is dense, by a loop without
    // branches that writes every element and advances past the selected
    // ones (the writes past the last selected element stay inside the
    // result while 64 elements of room remain); otherwise one by one.
    void copy_selected(uint64_t first, uint64_t word) {
        if (word == 0) return;
        if (m_ == 1 && type_ == TYPE_BOOL) {
            select_bits(first, word);
            return;
        }
        if (m_ != 1 || type_ == TYPE_BOOL) {
            copy_set_bits(first, word);
            return;
        }
        if (word == ~uint64_t(0)) {
            std::memcpy(target_ + written_ * bytes_, source_ + first * bytes_, 64 * bytes_);
            written_ += 64;
            return;
        }
        bool dense = __builtin_popcountll(word) >= DENSE_WORD_BITS && written_ + 64 <= capacity_;
        if (dense && bytes_ == 8) {
            select_without_branches<uint64_t>(first, word);
        } else if (dense && bytes_ == 1) {
            select_without_branches<uint8_t>(first, word);
        } else {
            copy_set_bits(first, word);
        }
    }

    // Appends element first + j of a one-element-slice right argument k[j]
    // times for each of the n integer counts (a negative count: that many
    // fills, its element skipped), when elements are words or characters;
    // false, with nothing appended, for other elements.
    bool copy_counted(const int64_t* k, uint64_t n, uint64_t first, bool right_empty) {
        if (m_ != 1 || type_ == TYPE_BOOL) return false;
        if (bytes_ == 8) {
            repeat_each<uint64_t>(k, n, first, right_empty);
        } else if (bytes_ == 1) {
            repeat_each<uint8_t>(k, n, first, right_empty);
        } else {
            return false;
        }
        return true;
    }

    // Appends each of the first n one-element Boolean slices `times` times
    // to a result that is empty so far.
    void repeat_bits(uint64_t n, uint64_t times) {
        repeat_each_bit(reinterpret_cast<unaligned_u64*>(target_), reinterpret_cast<const unaligned_u64*>(source_), n,
                        times, ws_);
        written_ = n * times;
    }

    // Appends, for each of `rows` rows of n one-element Boolean slices,
    // slice j k[j] times (a negative count: that many 0s, its slice
    // skipped), to a result that is empty so far, 64 slices at a time.
    void repeat_counted_bits(const int64_t* k, uint64_t n, uint64_t rows) {
        BitRunWriter out{reinterpret_cast<unaligned_u64*>(target_)};
        uint64_t source = ws_offset_of(ws_, source_);
        uint64_t total = 0;
        for (uint64_t row = 0; row < rows; ++row) {
            for (uint64_t j = 0; j < n; j += 64) {
                unsigned m = unsigned(std::min<uint64_t>(64, n - j));
                uint64_t x = fetch_bits(source, row * n + j, m, ws_);
                total += m == 64 && small_bit_counts(k + j) ? repeat_bits_small_counts(out, x, k + j)
                                                            : repeat_bits_counted(out, x, k + j, m);
            }
            poll_element_counter(0, ws_);
        }
        out.finish();
        written_ = total;
    }

    // Whether repeat_slices serves this right argument: one-element slices
    // of characters or 8-byte simple elements.
    bool repeats_by_loop() const {
        return m_ == 1 && type_ != TYPE_NESTED && type_ != TYPE_BOOL && (bytes_ == 8 || bytes_ == 1);
    }

    // Appends each of the n one-element slices from `first` `times` times.
    void repeat_slices(uint64_t first, uint64_t n, uint64_t times) {
        if (bytes_ == 8) {
            repeat_uniformly<uint64_t>(first, n, times);
        } else {
            repeat_uniformly<uint8_t>(first, n, times);
        }
    }

    // Whether expand_word serves this right argument: one-element slices
    // of Booleans, characters or 8-byte simple elements.
    bool expands_by_words() const {
        return m_ == 1 && type_ != TYPE_NESTED && (type_ == TYPE_BOOL || bytes_ == 8 || bytes_ == 1);
    }

    // Appends, for the first `limit` bits of `word` from the top, element
    // `slice` onward for each 1 (advancing `slice`) and a fill for each 0.
    void expand_word(uint64_t& slice, uint64_t word, unsigned limit) {
        unsigned k = unsigned(__builtin_popcountll(word));
        if (type_ == TYPE_BOOL) {
            uint64_t x = k == 0 ? 0 : fetch_bits(ws_offset_of(ws_, source_), slice, k, ws_) >> (64 - k);
            store_bits(ws_offset_of(ws_, target_), written_, scatter_bits(x, word), limit, ws_);
        } else if (bytes_ == 8) {
            spread<uint64_t>(slice, word, limit, 0);
        } else {
            spread<uint8_t>(slice, word, limit, APL_BLANK);
        }
        slice += k;
        written_ += limit;
    }

    uint64_t written() const { return written_; }

private:
    // Set bits in a mask word above which the loop without branches wins.
    static constexpr int DENSE_WORD_BITS = 12;

    void copy_set_bits(uint64_t first, uint64_t word) {
        while (word != 0) {
            unsigned j = unsigned(__builtin_clzll(word));
            copy(first + j, 1);
            word &= ~(uint64_t(1) << (63 - j));
        }
    }

    // Boolean elements: the selected ones among the 64 from `first` are
    // gathered to the top of a word and written as one run.  Only the
    // words up to the last selected element are read.
    void select_bits(uint64_t first, uint64_t word) {
        unsigned reach = 64 - unsigned(__builtin_ctzll(word)), k = unsigned(__builtin_popcountll(word));
        uint64_t x = fetch_bits(ws_offset_of(ws_, source_), first, reach, ws_);
        store_bits(ws_offset_of(ws_, target_), written_, gather_selected_bits(x, word) << (64 - k), k, ws_);
        written_ += k;
    }

    template <class T>
    void select_without_branches(uint64_t first, uint64_t word) {
        const uint8_t* from = source_ + first * sizeof(T);
        uint8_t* to = target_ + written_ * sizeof(T);
        uint64_t n = 0;
        for (unsigned j = 0; j < 64; ++j) {
            std::memcpy(to + n * sizeof(T), from + j * sizeof(T), sizeof(T));
            n += (word >> (63 - j)) & 1;
        }
        written_ += n;
    }

    // Counts of 2 to 4 are constants to the compiler, which then unrolls
    // the inner loop.
    template <class T>
    void repeat_uniformly(uint64_t first, uint64_t n, uint64_t times) {
        const T* from = reinterpret_cast<const T*>(source_) + first;
        T* to = reinterpret_cast<T*>(target_) + written_;
        auto loop = [&](auto count) {
            for (uint64_t j = 0; j < n; ++j)
                for (uint64_t t = 0; t < uint64_t(count); ++t) to[j * uint64_t(count) + t] = from[j];
        };
        switch (times) {
        case 2: loop(std::integral_constant<uint64_t, 2>{}); break;
        case 3: loop(std::integral_constant<uint64_t, 3>{}); break;
        case 4: loop(std::integral_constant<uint64_t, 4>{}); break;
        default: loop(times); break;
        }
        written_ += n * times;
    }

    template <class T>
    void spread(uint64_t slice, uint64_t word, unsigned limit, T fill) {
        const T* from = reinterpret_cast<const T*>(source_) + slice;
        T* to = reinterpret_cast<T*>(target_) + written_;
        uint64_t taken = 0;
        for (unsigned j = 0; j < limit; ++j) {
            bool take = (word >> (63 - j)) & 1;
            to[j] = take ? from[taken] : fill;
            taken += take;
        }
    }

    template <class T>
    void repeat_each(const int64_t* k, uint64_t n, uint64_t first, bool right_empty) {
        const T* from = reinterpret_cast<const T*>(source_) + first;
        T* to = reinterpret_cast<T*>(target_);
        uint64_t w = written_;
        for (uint64_t j0 = 0; j0 < n; j0 += REPEAT_BLOCK) {
            uint64_t m = std::min(REPEAT_BLOCK, n - j0);
            bool small;
            if constexpr (sizeof(T) == 8) {
                small = multiversioned(&repeat_small_words)(to, w, capacity_, from + j0, k + j0, m);
            } else {
                small = multiversioned(&repeat_small_bytes)(to, w, capacity_, from + j0, k + j0, m);
            }
            if (small) continue;
            for (uint64_t j = j0; j < j0 + m; ++j) {
                int64_t x = k[j];
                if (x < 0) {
                    written_ = w;
                    fill(magnitude(x), first + j, right_empty);
                    w = written_;
                    continue;
                }
                T v = from[j];
                for (uint64_t t = 0; t < uint64_t(x); ++t) to[w + t] = v;
                w += uint64_t(x);
            }
        }
        written_ = w;
    }

    uint64_t m_;
    Workspace* ws_;
    uint8_t type_;
    uint64_t right_block_;
    const uint8_t* source_;
    uint8_t* target_;
    unsigned bytes_;
    uint64_t capacity_;
    uint64_t empty_prototype_;
    uint64_t written_ = 0;
};

// A nested result is finished from the right argument: it receives copies
// of its items, or becomes simple when they are all simple scalars.
void finish(Workspace* ws) {
    if (cursor_type(ws, RESULT_CURSOR_POS) == TYPE_NESTED) {
        ws->depth_budget = NESTING_DEPTH_BUDGET;
        finish_nested_from_right(ws);
    }
}

// How the right argument moves as replicate reads the counts.
enum class Pairing {
    each,        // every count has a slice of its own (a negative one skips it)
    no_negative, // negative counts insert fills without a slice of their own
    one,         // the one slice serves every count
};

void replicate_rows(const Slices& g, const Counts& counts, uint64_t per_row, Pairing pairing, Workspace* ws) {
    SliceWriter out(g, ws);
    bool right_empty = g.length == 0;
    if (counts.n == 1 && pairing == Pairing::each && g.size == 1 && cursor_type(ws, RIGHT_CURSOR_POS) == TYPE_BOOL &&
        counts.at(0) > 0) {
        // One positive count for every bit: the rows of bits lie end to end
        // in the right argument and in the result alike.
        out.repeat_bits(g.outer * g.length, uint64_t(counts.at(0)));
        return;
    }
    if (counts.type == TYPE_INT && pairing == Pairing::each && counts.n > 1 && g.size == 1 &&
        cursor_type(ws, RIGHT_CURSOR_POS) == TYPE_BOOL) {
        // A count for every bit: the rows of bits lie end to end.
        out.repeat_counted_bits(reinterpret_cast<const int64_t*>(counts.data), per_row, g.outer);
        return;
    }
    for (uint64_t row = 0; row < g.outer; ++row) {
        uint64_t first = row * g.length;
        uint64_t slice = first;
        bool compress = counts.type == TYPE_BOOL && pairing == Pairing::each && counts.n > 1;
        bool uniform = counts.n == 1 && pairing == Pairing::each && out.repeats_by_loop() && counts.at(0) > 0;
        if (uniform) {
            // One positive count for every slice: a plain loop.
            out.repeat_slices(first, per_row, uint64_t(counts.at(0)));
        } else if (compress) {
            // A Boolean vector, one count per slice: whole words of zeros
            // are skipped 64 slices at a time.
            const uint64_t* mask = reinterpret_cast<const uint64_t*>(counts.data);
            for (uint64_t w = 0; w * 64 < per_row; ++w) {
                uint64_t word = mask[w];
                uint64_t limit = std::min<uint64_t>(64, per_row - w * 64);
                if (limit < 64) word &= ~(~uint64_t(0) >> limit);
                out.copy_selected(first + w * 64, word);
            }
        } else if (!(counts.type == TYPE_INT && pairing == Pairing::each && counts.n > 1 &&
                     out.copy_counted(reinterpret_cast<const int64_t*>(counts.data), per_row, first, right_empty))) {
            for (uint64_t j = 0; j < per_row; ++j) {
                int64_t x = counts.at(j);
                if (x > 0) {
                    out.copy(slice, uint64_t(x));
                    if (pairing != Pairing::one) ++slice;
                } else if (x == 0) {
                    if (pairing != Pairing::one) ++slice;
                } else {
                    out.fill(magnitude(x), pairing == Pairing::each ? slice : first, right_empty);
                    if (pairing == Pairing::each) ++slice;
                }
            }
        }
        poll_element_counter(0, ws);
    }
}

void expand_rows(const Slices& g, const Counts& counts, Workspace* ws) {
    SliceWriter out(g, ws);
    bool single = cursor_at(ws, RIGHT_CURSOR_POS).count == 1;
    if (counts.type == TYPE_BOOL && counts.n > 1 && !single && out.expands_by_words()) {
        // A Boolean vector of counts: 64 of them at a time.
        const uint64_t* mask = reinterpret_cast<const uint64_t*>(counts.data);
        for (uint64_t row = 0; row < g.outer; ++row) {
            uint64_t slice = row * g.length;
            for (uint64_t w = 0; w * 64 < counts.n; ++w) {
                unsigned limit = unsigned(std::min<uint64_t>(64, counts.n - w * 64));
                uint64_t word = limit < 64 ? mask[w] & ~(~uint64_t(0) >> limit) : mask[w];
                out.expand_word(slice, word, limit);
            }
            poll_element_counter(0, ws);
        }
        return;
    }
    for (uint64_t row = 0; row < g.outer; ++row) {
        uint64_t first = row * g.length;
        uint64_t slice = first;
        for (uint64_t j = 0; j < counts.n; ++j) {
            int64_t x = counts.at(j);
            if (x > 0) {
                out.copy(slice, uint64_t(x));
                if (!single) ++slice;
            } else {
                uint64_t times = x == 0 ? 1 : magnitude(x);
                out.fill(times, first, g.length == 0);
            }
        }
        poll_element_counter(0, ws);
    }
}

void reject_nested_counts(Workspace* ws) {
    if (cursor_type(ws, LEFT_CURSOR_POS) == TYPE_NESTED) domain_error(ws);
}

uint64_t left_rank(Workspace* ws) { return array_rank(ws, cursor_array(ws, LEFT_CURSOR_POS)); }

}  // namespace

void prim_replicate(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_nested_counts(ws);
    Slices g = take_axis(flags, descriptor, ws);
    Counts counts = read_counts(ws);
    Summary s = count_summary(counts, ws);

    uint64_t length, per_row;
    Pairing pairing;
    if (counts.n == 1) {
        int64_t x = counts.at(0);
        // A single count is paired with every slice: an empty axis stays
        // empty whatever its sign.
        length = magnitude(x);
        if (mul_checked_u64(&length, g.length)) ws_full_error(ws);
        per_row = g.length;
        pairing = Pairing::each;
    } else {
        if (left_rank(ws) != 1) rank_error(ws);
        length = s.sum;
        per_row = counts.n;
        if (cursor_at(ws, RIGHT_CURSOR_POS).count == 1) {
            pairing = Pairing::one;
        } else if (g.length == counts.n) {
            pairing = Pairing::each;
        } else if (g.length == s.positive + s.zero) {
            pairing = Pairing::no_negative;
        } else if (g.length == 1) {
            pairing = Pairing::one;
        } else {
            length_error(ws);
        }
    }

    allocate_result(g, length, ws);
    if (cursor_at(ws, RESULT_CURSOR_POS).count != 0) replicate_rows(g, read_counts(ws), per_row, pairing, ws);
    finish(ws);
}

void prim_expand(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_nested_counts(ws);
    Slices g = take_axis(flags, descriptor, ws);
    Counts counts = read_counts(ws);
    Summary s = count_summary(counts, ws);
    if (counts.n != 1 && left_rank(ws) != 1) rank_error(ws);
    if (cursor_at(ws, RIGHT_CURSOR_POS).count != 1 && s.positive != g.length) length_error(ws);
    uint64_t length = s.sum + s.zero;
    if (length < s.sum) ws_full_error(ws);

    allocate_result(g, length, ws);
    if (cursor_at(ws, RESULT_CURSOR_POS).count != 0) expand_rows(g, read_counts(ws), ws);
    finish(ws);
}
