// Grade.  A vector of characters is graded by counting its one-byte codes
// (counters kept on the machine stack), each code's positions dealt out in
// order of rank.  A numeric vector's cells have one key each, which is
// turned into an unsigned order key (less its minimum, or the maximum less
// it for a downward grade).  Keys of a small range are graded by counting
// as well.
// Other keys are graded by a radix sort of {order key, position} pairs,
// eleven bits a pass from the lowest, skipping the passes in which every
// key has the same digit; each pass is stable, so equal keys keep their
// order of position.  Rows of matrices, and rows of characters under a
// collating sequence, are sorted as positions by a stable merge sort that
// compares row by row.
//
// The counters and spare arrays of these sorts lie in the free area past
// the result (and past its character tables).  When the area is too small
// for them, a heap sort in the result vector itself takes their place: for
// order keys the result words then hold the order key above the cell's
// position, so that sorting the words themselves gives the grade order;
// when key and position need more than 64 bits the key's low bits are
// dropped and entries whose shortened keys tie are ordered again by their
// whole keys.
//
// Each key kind has its own comparison, instantiated into the sort, so
// that a comparison reads raw words (integers, float keys, table entries)
// without the extended registers.  Nothing is allocated once the result
// is, so data offsets taken then hold through the sort.
#include "engine/primitives/grade.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "common/apl_chars.h"
#include "engine/core/interrupts.h"
#include "engine/core/sysvars.h"
#include "engine/primitives/deal.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/index_of.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"

namespace {

// Rank of a character that is not in the collating vector: after all that are.
constexpr uint8_t UNCOLLATED_RANK = 255;
// Index of a character that is not in a collating array, in every table.
constexpr uint64_t UNCOLLATED_INDEX = ~uint64_t(0);
// Bytes of one multi-axis table: one 64-bit index per character.
constexpr uint64_t AXIS_TABLE_BYTES = 8 * APL_CHAR_CODES;

constexpr uint64_t SIGN_BIT = uint64_t(1) << 63;

// Order keys are counted when their range is below the larger of these
// two: a fixed number of counters, or one per cell.
constexpr uint64_t COUNTING_RANGE = 1 << 16;
// Bits of order key sorted in one radix pass, and the counters of a pass.
constexpr unsigned RADIX_BITS = 11;
constexpr uint64_t RADIX_BUCKETS = uint64_t(1) << RADIX_BITS;

int compare_values(int64_t x, int64_t y) { return (x > y) - (x < y); }
int compare_unsigned(uint64_t x, uint64_t y) { return (x > y) - (x < y); }

// ------------------------------------------------------------ key kinds

// The unsigned order key of one element: it orders like the element.
struct IntegerKeys {
    const int64_t* data;
    uint64_t operator()(uint64_t i) const { return uint64_t(data[i]) ^ SIGN_BIT; }
};

struct FloatKeys {
    const double* data;
    uint64_t operator()(uint64_t i) const { return uint64_t(float_sort_key(data[i])) ^ SIGN_BIT; }
};

// Each row comparison gives −1, 0 or 1 as the key of cell a is below,
// equal to or above that of cell b; `work` is the most elements one reads.

// Rows of L Boolean, integer or float elements, column by column.
struct NumericRows {
    const uint8_t* data;
    uint8_t type;
    uint64_t length;
    uint64_t work() const { return length; }
    int64_t element(uint64_t i) const {
        if (type == TYPE_BOOL) return bool_element(reinterpret_cast<const uint64_t*>(data), i);
        int64_t word;
        std::memcpy(&word, data + 8 * i, sizeof word);
        return type == TYPE_FLOAT ? float_sort_key(std::bit_cast<double>(word)) : word;
    }
    int operator()(uint64_t a, uint64_t b) const {
        for (uint64_t c = 0; c < length; ++c)
            if (int d = compare_values(element(a * length + c), element(b * length + c))) return d;
        return 0;
    }
};

// Rows of L characters through a table of one byte per character code.
struct CharRows {
    const uint8_t* data;
    const uint8_t* table;
    uint64_t length;
    uint64_t work() const { return length; }
    int operator()(uint64_t a, uint64_t b) const {
        const uint8_t* x = data + a * length;
        const uint8_t* y = data + b * length;
        for (uint64_t c = 0; c < length; ++c) {
            if (x[c] == y[c]) continue;
            if (int d = compare_unsigned(table[x[c]], table[y[c]])) return d;
        }
        return 0;
    }
};

// Rows of L characters through one table per axis of a collating array;
// the first table (its last axis) decides first, over the whole row.
struct MultiAxisRows {
    const uint8_t* data;
    const uint64_t* tables;
    uint64_t axes;
    uint64_t length;
    uint64_t work() const { return axes * length; }
    int operator()(uint64_t a, uint64_t b) const {
        const uint8_t* x = data + a * length;
        const uint8_t* y = data + b * length;
        for (uint64_t j = 0; j < axes; ++j) {
            const uint64_t* table = tables + APL_CHAR_CODES * j;
            for (uint64_t c = 0; c < length; ++c)
                if (int d = compare_unsigned(table[x[c]], table[y[c]])) return d;
        }
        return 0;
    }
};

// Whether cell a comes before cell b: by key in the grade's direction,
// and by position when the keys are equal.
template <class Keys>
bool grade_compare(const Keys& keys, bool down, uint64_t a, uint64_t b) {
    int d = keys(a, b);
    if (d != 0) return down ? d > 0 : d < 0;
    return a < b;
}

// Sorts the n words at p so that `before` holds for no pair out of order.
// Each sift moves the hole down to a leaf along the later child and then
// moves the value up from there, which takes about half the comparisons of
// a plain sift.  Polled by the comparisons each sift may make, each taken
// as `comparison_work` units.
template <class Before>
void heap_sort(uint64_t* p, uint64_t n, Before before, uint64_t comparison_work, Workspace* ws) {
    WorkPoll poll(ws);
    auto sift = [&](uint64_t hole, uint64_t size, uint64_t value) {
        poll.count(2 * uint64_t(std::bit_width(size)) * comparison_work);
        uint64_t start = hole;
        for (uint64_t child; (child = 2 * hole + 1) < size; hole = child) {
            if (child + 1 < size && before(p[child], p[child + 1])) ++child;
            p[hole] = p[child];
        }
        while (hole > start) {
            uint64_t parent = (hole - 1) / 2;
            if (!before(p[parent], value)) break;
            p[hole] = p[parent];
            hole = parent;
        }
        p[hole] = value;
    };
    for (uint64_t i = n / 2; i-- > 0;) sift(i, n, p[i]);
    for (uint64_t end = n; end-- > 1;) {
        uint64_t last = p[end];
        p[end] = p[0];
        sift(0, end, last);
    }
}

void add_origin(int64_t* p, uint64_t n, Workspace* ws) {
    int64_t origin = index_origin(ws);
    for_polled_stretches(n, ws, [&](uint64_t first, uint64_t end) {
        for (uint64_t i = first; i < end; ++i) p[i] += origin;
    });
}

void fill_positions(uint64_t* words, uint64_t n, Workspace* ws) {
    for_polled_stretches(n, ws, [&](uint64_t first, uint64_t end) {
        for (uint64_t i = first; i < end; ++i) words[i] = i;
    });
}

// Free words past the result (and past its tables) that a sort may use.
struct Spare {
    uint64_t* words;
    uint64_t count;
};

// Stable merge sort of the n words at p under `before`, through n spare
// words: runs of doubling length are merged back and forth.  A merge takes
// at most as many words at a time as both runs still hold and as a poll's
// block, so the loop tests one count per word and polls between stretches,
// however long the runs; each comparison counts `comparison_work` units.
template <class Before>
void merge_sort(uint64_t* p, uint64_t n, uint64_t* spare, Before before, uint64_t comparison_work, Workspace* ws) {
    uint64_t* from = p;
    uint64_t* to = spare;
    WorkPoll poll(ws);
    for (uint64_t width = 1; width < n; width *= 2) {
        for (uint64_t start = 0; start < n; start += 2 * width) {
            uint64_t middle = std::min(start + width, n), end = std::min(start + 2 * width, n);
            uint64_t i = start, j = middle, k = start;
            while (i < middle && j < end) {
                uint64_t stretch = std::min({middle - i, end - j, WORK_POLL_BLOCK / comparison_work + 1});
                for (uint64_t t = 0; t < stretch; ++t) to[k++] = before(from[j], from[i]) ? from[j++] : from[i++];
                poll.count(stretch * comparison_work);
            }
            while (i < middle) to[k++] = from[i++];
            while (j < end) to[k++] = from[j++];
        }
        std::swap(from, to);
    }
    if (from != p) std::memcpy(p, from, 8 * n);
}

// Sorts the positions 0 .. n − 1 into `p` (the result's data) in grade
// order by comparing whole cells, then makes them ⎕IO-based.
template <class Keys>
void compare_grade(const Keys& keys, bool down, int64_t* p, uint64_t n, Spare spare, Workspace* ws) {
    auto* words = reinterpret_cast<uint64_t*>(p);
    fill_positions(words, n, ws);
    auto before = [&](uint64_t a, uint64_t b) { return grade_compare(keys, down, a, b); };
    if (spare.count >= n) {
        merge_sort(words, n, spare.words, before, keys.work(), ws);
    } else {
        heap_sort(words, n, before, keys.work(), ws);
    }
    add_origin(p, n, ws);
}

// Counting: the positions of each order key (below `range`) dealt out in
// order of key and then of position, into `words`.
template <class Order>
void counting_grade(const Order& order, uint64_t range, uint64_t* words, uint64_t n, uint64_t* counts,
                    Workspace* ws) {
    for_polled_stretches(range, ws, [&](uint64_t first, uint64_t end) {
        std::memset(counts + first, 0, 8 * (end - first));
    });
    for_polled_stretches(n, ws, [&](uint64_t first, uint64_t end) {
        for (uint64_t i = first; i < end; ++i) ++counts[order(i)];
    });
    uint64_t start = 0;
    for_polled_stretches(range, ws, [&](uint64_t first, uint64_t end) {
        for (uint64_t k = first; k < end; ++k) {
            uint64_t c = counts[k];
            counts[k] = start;
            start += c;
        }
    });
    for_polled_stretches(n, ws, [&](uint64_t first, uint64_t end) {
        for (uint64_t i = first; i < end; ++i) words[counts[order(i)]++] = i;
    });
}

// The least and the greatest of the n keys `key` gives.
template <class Key>
std::pair<uint64_t, uint64_t> key_range(const Key& key, uint64_t n, Workspace* ws) {
    uint64_t low = ~uint64_t(0), high = 0;
    for_polled_stretches(n, ws, [&](uint64_t first, uint64_t end) {
        for (uint64_t i = first; i < end; ++i) {
            uint64_t k = key(i);
            low = std::min(low, k);
            high = std::max(high, k);
        }
    });
    return {low, high};
}

// The spare words a radix sort of n keys of `key_bits` bits needs.
uint64_t radix_spare_words(uint64_t n, unsigned key_bits) {
    return 3 * n + RADIX_BUCKETS * ((key_bits + RADIX_BITS - 1) / RADIX_BITS);
}

// Radix sort of {order key, position} pairs over the keys' `key_bits` low
// bits; the positions end in `words`.  The positions start as 0 .. n − 1,
// or, when `chained`, as the order that `words` holds already, which a
// stable sort then refines.  `spare` holds 3n words and then the counters
// of every pass.
template <class Order>
void radix_grade(const Order& order, unsigned key_bits, uint64_t* words, uint64_t n, uint64_t* spare, bool chained,
                 Workspace* ws) {
    unsigned passes = (key_bits + RADIX_BITS - 1) / RADIX_BITS;
    uint64_t* keys = spare;
    uint64_t* other_keys = spare + n;
    uint64_t* other_positions = spare + 2 * n;
    uint64_t* counts = spare + 3 * n;
    std::memset(counts, 0, 8 * RADIX_BUCKETS * passes);
    for_polled_stretches(n, ws, [&](uint64_t first, uint64_t end) {
        for (uint64_t i = first; i < end; ++i) {
            if (!chained) words[i] = i;
            uint64_t k = order(words[i]);
            keys[i] = k;
            for (unsigned pass = 0; pass < passes; ++pass)
                ++counts[RADIX_BUCKETS * pass + (k >> (RADIX_BITS * pass) & (RADIX_BUCKETS - 1))];
        }
    });
    uint64_t* positions = words;
    for (unsigned pass = 0; pass < passes; ++pass) {
        uint64_t* count = counts + RADIX_BUCKETS * pass;
        unsigned shift = RADIX_BITS * pass;
        if (count[keys[0] >> shift & (RADIX_BUCKETS - 1)] == n) continue;
        uint64_t start = 0;
        for (uint64_t d = 0; d < RADIX_BUCKETS; ++d) {
            uint64_t c = count[d];
            count[d] = start;
            start += c;
        }
        for_polled_stretches(n, ws, [&](uint64_t first, uint64_t end) {
            for (uint64_t i = first; i < end; ++i) {
                uint64_t at = count[keys[i] >> shift & (RADIX_BUCKETS - 1)]++;
                other_keys[at] = keys[i];
                other_positions[at] = positions[i];
            }
        });
        std::swap(keys, other_keys);
        std::swap(positions, other_positions);
    }
    if (positions != words) std::memcpy(words, positions, 8 * n);
}

// Rows of characters are graded by radix passes when they have at most
// this many columns, taken in groups of this many from the last group to
// the first; longer rows by comparison.
constexpr uint64_t RADIX_ROW_COLUMNS = 32;
constexpr uint64_t COLUMNS_PER_KEY = 8;

// The order key of `columns` (at most eight) columns of a character row
// from column `first` through the table, the first column in the highest
// byte.
struct CharRowGroup {
    const uint8_t* data;
    const uint8_t* table;
    uint64_t length;
    uint64_t first;
    uint64_t columns;
    uint64_t operator()(uint64_t i) const {
        const uint8_t* row = data + i * length + first;
        uint64_t k = 0;
        for (uint64_t c = 0; c < columns; ++c) k = k << 8 | table[row[c]];
        return k;
    }
};

// The grade of n ≥ 2 rows of characters by stable radix sorts, one per
// group of columns from the last group to the first, each refining the
// order left by the one before; a group the same in every row is passed
// over.  False, with nothing done, when the rows are too long or the spare
// words too few.
bool radix_char_rows(const CharRows& rows, bool down, int64_t* p, uint64_t n, Spare spare, Workspace* ws) {
    if (rows.length > RADIX_ROW_COLUMNS || spare.count < radix_spare_words(n, 64)) return false;
    auto* words = reinterpret_cast<uint64_t*>(p);
    bool chained = false;
    for (uint64_t end = rows.length; end > 0;) {
        uint64_t first = end > COLUMNS_PER_KEY ? end - COLUMNS_PER_KEY : 0;
        CharRowGroup group{rows.data, rows.table, rows.length, first, end - first};
        const auto bounds = key_range(group, n, ws);
        const uint64_t low = bounds.first, high = bounds.second;
        if (low != high) {
            auto order = [&](uint64_t i) { return down ? high - group(i) : group(i) - low; };
            radix_grade(order, unsigned(std::bit_width(high - low)), words, n, spare.words, chained, ws);
            chained = true;
        }
        end = first;
    }
    if (!chained) fill_positions(words, n, ws);
    add_origin(p, n, ws);
    return true;
}

// The heap-sort grade of n ≥ 2 cells with one order key each, keys from
// `low` to `high` (see the unit's comment).
template <class Key>
void heap_grade_by_order_keys(const Key& key, uint64_t low, uint64_t high, bool down, int64_t* p, uint64_t n,
                              Workspace* ws) {
    unsigned position_bits = unsigned(std::bit_width(n - 1));
    unsigned key_bits = unsigned(std::bit_width(high - low));
    unsigned dropped = key_bits > 64 - position_bits ? key_bits - (64 - position_bits) : 0;
    uint64_t position_mask = (uint64_t(1) << position_bits) - 1;
    auto* words = reinterpret_cast<uint64_t*>(p);
    for_polled_stretches(n, ws, [&](uint64_t first, uint64_t end) {
        for (uint64_t i = first; i < end; ++i) {
            uint64_t k = down ? high - key(i) : key(i) - low;
            words[i] = (k >> dropped) << position_bits | i;
        }
    });
    heap_sort(words, n, [](uint64_t a, uint64_t b) { return a < b; }, 1, ws);
    if (dropped != 0) {
        // Runs of equal shortened keys, ordered again by whole keys.
        auto before = [&](uint64_t a, uint64_t b) {
            uint64_t ka = key(a), kb = key(b);
            if (ka != kb) return down ? ka > kb : ka < kb;
            return a < b;
        };
        WorkPoll poll(ws);
        for (uint64_t start = 0, end; start < n; start = end) {
            uint64_t shortened = words[start] >> position_bits;
            for (end = start + 1; end < n && words[end] >> position_bits == shortened;) ++end;
            poll.count(end - start);
            if (end - start < 2) continue;
            for (uint64_t i = start; i < end; ++i) words[i] &= position_mask;
            heap_sort(words + start, end - start, before, 1, ws);
        }
    }
    for_polled_stretches(n, ws, [&](uint64_t first, uint64_t end) {
        for (uint64_t i = first; i < end; ++i) words[i] &= position_mask;
    });
    add_origin(p, n, ws);
}

// The grade of n ≥ 2 cells with one order key each, into `p`, ⎕IO-based.
template <class Key>
void grade_by_order_keys(const Key& key, bool down, int64_t* p, uint64_t n, Spare spare, Workspace* ws) {
    const auto bounds = key_range(key, n, ws);
    const uint64_t low = bounds.first, high = bounds.second;
    auto* words = reinterpret_cast<uint64_t*>(p);
    auto order = [&](uint64_t i) { return down ? high - key(i) : key(i) - low; };
    uint64_t range = high - low;
    if (range < std::max(COUNTING_RANGE, n) && spare.count > range) {
        counting_grade(order, range + 1, words, n, spare.words, ws);
    } else if (unsigned key_bits = unsigned(std::bit_width(range)); spare.count >= radix_spare_words(n, key_bits)) {
        radix_grade(order, key_bits, words, n, spare.words, false, ws);
    } else {
        heap_grade_by_order_keys(key, low, high, down, p, n, ws);
        return;
    }
    add_origin(p, n, ws);
}

// ⎕IO, ⎕IO + 1, ... into the n words at p.
void fill_origin_sequence(int64_t* p, uint64_t n, Workspace* ws) {
    int64_t origin = index_origin(ws);
    for_polled_stretches(n, ws, [&](uint64_t first, uint64_t end) {
        for (uint64_t i = first; i < end; ++i) p[i] = origin + int64_t(i);
    });
}

// How far ahead of its place a bucket's stream of places is fetched, in
// words: four cache lines.
constexpr uint64_t DEAL_AHEAD_WORDS = 32;

// Deals the positions 0 .. n − 1 (plus `origin`) out into `p`: position i
// goes to place next[bucket(i)], which then moves on.  With up to 256
// streams of places, the processor's own prefetching follows none of them
// and each store would wait for its line of `p` to come from memory; each
// store therefore asks for the line a few lines further on in its stream,
// so that many lines are on their way at once.  (A fetch past the end of
// `p` is harmless: it never faults.)
template <class Bucket>
void deal_positions(Bucket bucket, uint64_t* next, int64_t origin, int64_t* p, uint64_t n, Workspace* ws) {
    for_polled_stretches(n, ws, [&](uint64_t first, uint64_t end) {
        for (uint64_t i = first; i < end; ++i) {
            uint64_t place = next[bucket(i)]++;
            __builtin_prefetch(p + place + DEAL_AHEAD_WORDS, 1);
            p[place] = origin + int64_t(i);
        }
    });
}

// The grade of the n ≥ 2 characters at `data` through `table` (a rank per
// character code), into `p`, ⎕IO-based: the characters of each code are
// counted, each rank's first place follows from the counts in the grade's
// direction, and one pass deals the positions out.  Codes that share a rank
// (those missing from a collating vector) are dealt out by rank, so that
// they keep their order of position among themselves.
void grade_chars(const uint8_t* data, const uint8_t* table, bool down, int64_t* p, uint64_t n, Workspace* ws) {
    // Four sets of counters, so that a run of one character does not wait
    // on its own counter at every step.
    uint64_t lanes[4][APL_CHAR_CODES] = {};
    for_polled_stretches(n, ws, [&](uint64_t first, uint64_t end) {
        uint64_t i = first;
        for (; i + 4 <= end; i += 4) {
            ++lanes[0][data[i]];
            ++lanes[1][data[i + 1]];
            ++lanes[2][data[i + 2]];
            ++lanes[3][data[i + 3]];
        }
        for (; i < end; ++i) ++lanes[0][data[i]];
    });
    uint64_t of_rank[APL_CHAR_CODES] = {};
    unsigned codes_of_rank[APL_CHAR_CODES] = {};
    bool shared = false;
    for (unsigned c = 0; c < APL_CHAR_CODES; ++c) {
        uint64_t count = lanes[0][c] + lanes[1][c] + lanes[2][c] + lanes[3][c];
        if (count == 0) continue;
        of_rank[table[c]] += count;
        shared |= ++codes_of_rank[table[c]] > 1;
    }
    // All of one rank (a vector of one character, say): the positions stay
    // in order, written without the dealing's wait on one counter.
    if (std::find(of_rank, of_rank + APL_CHAR_CODES, n) != of_rank + APL_CHAR_CODES) {
        fill_origin_sequence(p, n, ws);
        return;
    }
    // next[r]: where the next position of a character of rank r goes.
    uint64_t next[APL_CHAR_CODES];
    uint64_t start = 0;
    for (unsigned k = 0; k < APL_CHAR_CODES; ++k) {
        unsigned r = down ? APL_CHAR_CODES - 1 - k : k;
        next[r] = start;
        start += of_rank[r];
    }
    int64_t origin = index_origin(ws);
    if (shared) {
        deal_positions([&](uint64_t i) { return table[data[i]]; }, next, origin, p, n, ws);
        return;
    }
    // Each present code has a rank of its own: the places go by code.
    uint64_t next_of_code[APL_CHAR_CODES];
    for (unsigned c = 0; c < APL_CHAR_CODES; ++c) next_of_code[c] = next[table[c]];
    deal_positions([&](uint64_t i) { return data[i]; }, next_of_code, origin, p, n, ws);
}

// ------------------------------------------------------------ results

struct GradeResult {
    int64_t* positions;
    uint64_t table;  // workspace offset of the table room past the result
    Spare spare;     // the free words past the table room
};

// Allocates the integer vector of n elements with `room` bytes past it,
// which are given back at once so that they lie above the heap top.
GradeResult alloc_grade_result(uint64_t n, uint64_t room, Workspace* ws) {
    alloc_array(int64_t(n + room / 8), 4, TYPE_INT, 0, ws)[0] = n;
    uint64_t b = new_array_block(ws);
    if (room != 0) shorten_top_array(b, 8 * n, ws);
    uint64_t free = free_work_bytes(ws);
    Spare spare{&ws_u64(ws, ws->heap_top + room), free > room ? (free - room) / 8 : 0};
    return {&ws_ref<int64_t>(ws, b + ARRAY_SHAPE + 8), ws->heap_top, spare};
}

// The grade of the Boolean vector `data` of n elements: a stable partition
// of the positions, the 0s first (the 1s first when `down`), written in one
// pass without a branch per element.
void grade_bool(bool down, int64_t* p, uint64_t data, uint64_t n, Workspace* ws) {
    const uint64_t* words = &ws_u64(ws, data);
    uint64_t whole = n / 64, ones = 0;
    for_polled_stretches(whole, ws, [&](uint64_t first, uint64_t end) {
        for (uint64_t w = first; w < end; ++w) ones += uint64_t(std::popcount(words[w]));
    });
    for (uint64_t i = 64 * whole; i < n; ++i) ones += bool_element(words, i);
    // at[v]: where the next position of an element v goes.
    uint64_t at[2] = {down ? ones : 0, down ? 0 : n - ones};
    int64_t origin = index_origin(ws);
    WorkPoll poll(ws);
    for (uint64_t w = 0; w * 64 < n; ++w) {
        uint64_t bits = words[w];
        uint64_t end = std::min<uint64_t>(64, n - 64 * w);
        for (uint64_t b = 0; b < end; ++b) {
            uint64_t v = bits >> (63 - b) & 1;
            uint64_t zero = at[0], one = at[1];
            p[v ? one : zero] = origin + int64_t(64 * w + b);
            at[0] = zero + (v ^ 1);
            at[1] = one + v;
        }
        poll.count(end);
    }
}

// ------------------------------------------------------------ collating tables

// Ranks from a collating vector: its distinct characters in order of first
// occurrence get 0, 1, 2, ...; every other character sorts after them.
void build_collating_ranks(uint8_t* table, const uint8_t* sequence, uint64_t length) {
    bool seen[APL_CHAR_CODES] = {};
    std::memset(table, UNCOLLATED_RANK, APL_CHAR_CODES);
    unsigned next = 0;
    for (uint64_t i = 0; i < length; ++i) {
        uint8_t c = sequence[i];
        if (seen[c]) continue;
        seen[c] = true;
        table[c] = uint8_t(next < UNCOLLATED_RANK ? next : UNCOLLATED_RANK);
        ++next;
    }
}

// Tables from a collating array of rank r ≥ 2: table j gives each
// character's index along the array's axis r − 1 − j (from 0) at its first
// occurrence in ravel order.
void build_axis_tables(uint64_t* tables, uint64_t collating, Workspace* ws) {
    unsigned rank = array_rank(ws, collating);
    const uint64_t* shape = array_shape(ws, collating);
    uint64_t n = array_element_count(ws, collating);
    const uint8_t* chars = array_data(ws, collating);
    for (uint64_t e = 0; e < rank * APL_CHAR_CODES; ++e) tables[e] = UNCOLLATED_INDEX;
    uint64_t counter[MAX_RANK] = {};
    for (uint64_t i = 0; i < n; ++i) {
        uint8_t c = chars[i];
        if (tables[c] == UNCOLLATED_INDEX)
            for (unsigned j = 0; j < rank; ++j) tables[APL_CHAR_CODES * j + c] = counter[rank - 1 - j];
        for (unsigned axis = rank; axis-- > 0;) {
            if (++counter[axis] < shape[axis]) break;
            counter[axis] = 0;
        }
    }
}

// ------------------------------------------------------------ grading

bool grade_is_downward(Workspace* ws) { return grade_direction(ws) != 0; }

// Every case but the monadic numeric vector; `collating` is the block of
// the collating sequence, or 0.
void grade_general(uint64_t collating, Workspace* ws) {
    uint64_t right = cursor_array(ws, RIGHT_CURSOR_POS);
    unsigned rank = array_rank(ws, right);
    if (rank == 0) rank_error(ws);
    uint64_t n = array_shape(ws, right)[0];
    uint64_t length = 1;
    for (unsigned axis = 1; axis < rank; ++axis) length *= array_shape(ws, right)[axis];
    uint8_t type = array_type(ws, right);
    unsigned collating_rank = collating ? array_rank(ws, collating) : 0;
    bool multi_axis = type == TYPE_CHAR && collating_rank >= 2;
    uint64_t room = type != TYPE_CHAR ? 0 : multi_axis ? AXIS_TABLE_BYTES * collating_rank : APL_CHAR_CODES;
    if (n < 2 || length == 0) room = 0;

    GradeResult result = alloc_grade_result(n, room, ws);
    if (n == 0) return;
    if (n == 1 || length == 0) {
        fill_origin_sequence(result.positions, n, ws);
        return;
    }
    // The arguments are re-read: the allocation may have moved them.
    right = cursor_array(ws, RIGHT_CURSOR_POS);
    if (collating) collating = cursor_array(ws, LEFT_CURSOR_POS);
    const uint8_t* data = array_data(ws, right);
    bool down = grade_is_downward(ws);
    if (type != TYPE_CHAR) {
        compare_grade(NumericRows{data, type, length}, down, result.positions, n, result.spare, ws);
    } else if (multi_axis) {
        uint64_t* tables = &ws_u64(ws, result.table);
        build_axis_tables(tables, collating, ws);
        compare_grade(MultiAxisRows{data, tables, collating_rank, length}, down, result.positions, n, result.spare,
                      ws);
    } else {
        uint8_t* table = ws_ptr(ws, result.table);
        if (collating) {
            build_collating_ranks(table, array_data(ws, collating), array_element_count(ws, collating));
        } else {
            for (uint64_t c = 0; c < APL_CHAR_CODES; ++c) table[c] = uint8_t(c);
        }
        if (length == 1) {
            grade_chars(data, table, down, result.positions, n, ws);
        } else if (CharRows rows{data, table, length};
                   !radix_char_rows(rows, down, result.positions, n, result.spare, ws)) {
            compare_grade(rows, down, result.positions, n, result.spare, ws);
        }
    }
}

void grade_collate(bool down, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_nested_left(ws);
    reject_axis(flags, descriptor, ws);
    uint64_t left = cursor_array(ws, LEFT_CURSOR_POS);
    if (cursor_type(ws, LEFT_CURSOR_POS) != TYPE_CHAR || cursor_type(ws, RIGHT_CURSOR_POS) != TYPE_CHAR ||
        array_rank(ws, left) == 0 || array_element_count(ws, left) == 0)
        domain_error(ws);
    grade_direction(ws) = down;
    grade_general(left, ws);
}

}  // namespace

int64_t float_sort_key(double d) {
    uint64_t bits = std::bit_cast<uint64_t>(d);
    constexpr uint64_t SIGN = uint64_t(1) << 63;
    return bits & SIGN ? -int64_t(bits & ~SIGN) : int64_t(bits);
}

void prim_grade(uint64_t, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    if (cursor_type(ws, RIGHT_CURSOR_POS) == TYPE_NESTED) domain_error(ws);
    reject_axis(flags, descriptor, ws);
    uint8_t type = array_type(ws, right);
    if (type == TYPE_WIDE) nonce_error(ws);
    if (array_rank(ws, right) != 1 || type == TYPE_CHAR) {
        grade_general(0, ws);
        return;
    }
    uint64_t n = array_shape(ws, right)[0];
    GradeResult result = alloc_grade_result(n, 0, ws);
    if (n == 0) return;
    right = cursor_array(ws, RIGHT_CURSOR_POS);
    uint64_t data = right + ARRAY_SHAPE + 8;
    bool down = grade_is_downward(ws);
    if (type == TYPE_BOOL) {
        grade_bool(down, result.positions, data, n, ws);
    } else if (n == 1) {
        fill_origin_sequence(result.positions, n, ws);
    } else if (type == TYPE_FLOAT) {
        grade_by_order_keys(FloatKeys{&ws_ref<double>(ws, data)}, down, result.positions, n, result.spare, ws);
    } else {
        grade_by_order_keys(IntegerKeys{&ws_ref<int64_t>(ws, data)}, down, result.positions, n, result.spare, ws);
    }
}

void prim_grade_up_collate(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    grade_collate(false, descriptor, flags, ws);
}

void prim_grade_down_collate(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    grade_collate(true, descriptor, flags, ws);
}
