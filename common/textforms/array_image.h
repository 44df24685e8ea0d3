// Arrays as byte images in the engine's array layout, read and written in
// host memory by the text forms, which the engine and the front end share.
//
// An image is an array block: a 12-byte block header (kind, flags, a 64-bit
// size at byte 4), the type at byte 12, four times the rank at byte 14, one
// 64-bit shape word per axis from byte 16, then the data: Booleans packed
// from bit 63 of each word, integers and floats in 8 bytes, characters
// (APL character codes) one byte each, the data rounded up to 8 bytes.  A
// nested array holds one 64-bit offset per item, measured from its own
// block's start, and the items follow as blocks of their own.
//
// Invariants:
// - The reader trusts the image it is given (the engine hands it workspace
//   arrays; records from outside are checked before they get here).
// - Every image the builder makes is self-contained and 8-byte aligned
//   throughout, so the engine can copy it into the workspace as it stands.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace textforms {

enum ImageType : uint8_t {
    IMAGE_BOOL = 5,
    IMAGE_INT = 7,
    IMAGE_FLOAT = 9,
    IMAGE_CHAR = 11,
    IMAGE_NESTED = 15,
    IMAGE_IOTA = 19,
};

inline constexpr uint64_t IMAGE_SIZE_FIELD = 4;
inline constexpr uint64_t IMAGE_TYPE_FIELD = 12;
inline constexpr uint64_t IMAGE_RANK_FIELD = 14;
inline constexpr uint64_t IMAGE_SHAPE = 16;

template <class T>
inline T load_at(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A read-only view of an array image.
class ArrayImage {
public:
    explicit ArrayImage(const uint8_t* block) : b_(block) {}
    const uint8_t* block() const { return b_; }
    uint8_t type() const { return b_[IMAGE_TYPE_FIELD]; }
    unsigned rank() const { return load_at<uint16_t>(b_ + IMAGE_RANK_FIELD) / 4; }
    uint64_t shape(unsigned axis) const { return load_at<uint64_t>(b_ + IMAGE_SHAPE + 8 * axis); }
    uint64_t count() const;
    const uint8_t* data() const { return b_ + IMAGE_SHAPE + 8 * uint64_t(rank()); }
    bool is_numeric() const { return type() == IMAGE_BOOL || type() == IMAGE_INT || type() == IMAGE_FLOAT || type() == IMAGE_IOTA; }
    bool is_char() const { return type() == IMAGE_CHAR; }
    bool is_nested() const { return type() == IMAGE_NESTED; }
    // Rows and columns of an array of rank 2 or less seen as a matrix.
    uint64_t rows() const { return rank() < 2 ? 1 : shape(0); }
    uint64_t columns() const { return rank() == 0 ? 1 : shape(rank() - 1); }
    double number(uint64_t i) const;
    // True when element i is a whole number; `value` receives it.
    bool integer(uint64_t i, int64_t& value) const;
    uint8_t character(uint64_t i) const { return data()[i]; }
    ArrayImage item(uint64_t i) const { return ArrayImage(b_ + load_at<uint64_t>(data() + 8 * i)); }
    // A character scalar or vector (or an empty array of any type) as text.
    bool is_text() const { return (is_char() && rank() <= 1) || (rank() == 1 && count() == 0); }
    std::string text() const;

private:
    const uint8_t* b_;
};

// Builds an image.  Blocks are appended one after another; a nested array's
// item offsets are filled in as its items are appended.
class ImageBuilder {
public:
    // Starts a block of `type` and `shape`, with room for `data_bytes` of
    // data (item offsets for a nested array); returns its position.
    uint64_t begin(uint8_t type, std::initializer_list<uint64_t> shape, uint64_t data_bytes);
    uint64_t begin_shape(uint8_t type, const uint64_t* shape, unsigned rank, uint64_t data_bytes);
    // Ends the block begun at `at`: its size covers everything appended since.
    void end(uint64_t at);
    uint8_t* data(uint64_t at);
    // Marks the block next to be begun as item `index` of the nested block at `at`.
    void item_here(uint64_t at, uint64_t index);
    // Whole items.
    void character_vector(const uint8_t* chars, uint64_t n);
    void integer_scalar(int64_t v);
    void float_scalar(double v);
    uint64_t size() const { return bytes_.size(); }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

inline uint64_t round_up_8(uint64_t n) { return (n + 7) & ~uint64_t(7); }

// Bytes of the data of n elements of a simple type.
uint64_t image_data_bytes(uint8_t type, uint64_t n);

}  // namespace textforms
