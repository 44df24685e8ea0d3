// Reading and building array images.
#include "common/textforms/array_image.h"

#include <cmath>

namespace textforms {

// Sizes, reads and builds array images. ArrayImage reads straight from the caller's bytes, finding
// shape and data from the stored rank. ImageBuilder appends to one growing buffer, so it names a
// block by its position: begin reserves header, shape and zeroed data, the caller fills the data,
// and end writes the size. For a nested array, item_here goes just before each item's begin, and
// the outer end after the last item.
uint64_t image_data_bytes(uint8_t type, uint64_t n) {
    switch (type) {
        // One bit per element in whole 64-bit words: 65 Booleans take 16 bytes.
        case IMAGE_BOOL: return 8 * ((n + 63) / 64);
        case IMAGE_CHAR: return round_up_8(n);
        // Just the first value is stored, whatever n is; number() adds the index to it.
        case IMAGE_IOTA: return 8;
        default: return 8 * n;
    }
}

uint64_t ArrayImage::count() const {
    uint64_t n = 1;
    // A scalar has no axes and so counts 1; a zero axis makes the count 0.
    for (unsigned a = 0; a < rank(); ++a) n *= shape(a);
    return n;
}

double ArrayImage::number(uint64_t i) const {
    switch (type()) {
        // Element 70 is in word 1, shifted right by 63 - 6 = 57.
        case IMAGE_BOOL: return double((load_at<uint64_t>(data() + 8 * (i >> 6)) >> (63 - (i & 63))) & 1);
        case IMAGE_INT: return double(load_at<int64_t>(data() + 8 * i));
        case IMAGE_FLOAT: return load_at<double>(data() + 8 * i);
        case IMAGE_IOTA: return double(load_at<int64_t>(data()) + int64_t(i));
        default: return 0;
    }
}

bool ArrayImage::integer(uint64_t i, int64_t& value) const {
    switch (type()) {
        // Read directly, since a trip through double would round integers beyond 2^53.
        case IMAGE_INT: value = load_at<int64_t>(data() + 8 * i); return true;
        case IMAGE_BOOL: case IMAGE_IOTA: value = int64_t(number(i)); return true;
        case IMAGE_FLOAT: {
            double x = number(i);
            double r = std::nearbyint(x);
            // Accepts 2.0000005 as 2 but not 2.01. The negated comparison also turns away NaN and
            // infinities, whose difference is NaN, and the size bound keeps the cast within range.
            if (!(std::fabs(x - r) <= 1e-6 * std::fmax(1.0, std::fabs(x))) || std::fabs(r) > 9.007199254740992e15)
                return false;
            value = int64_t(r);
            return true;
        }
        default: return false;
    }
}

std::string ArrayImage::text() const {
    if (!is_char()) return std::string();
    return std::string(reinterpret_cast<const char*>(data()), count());
}

uint64_t ImageBuilder::begin_shape(uint8_t type, const uint64_t* shape, unsigned rank, uint64_t data_bytes) {
    uint64_t at = bytes_.size();
    // Growing may move the buffer, so pointers from data() die here while positions stay good. The
    // zero fill also clears the padding.
    bytes_.resize(at + IMAGE_SHAPE + 8 * uint64_t(rank) + round_up_8(data_bytes), 0);
    uint8_t* b = bytes_.data() + at;
    b[IMAGE_TYPE_FIELD] = type;
    uint16_t rank_field = uint16_t(4 * rank);
    std::memcpy(b + IMAGE_RANK_FIELD, &rank_field, 2);
    if (rank) std::memcpy(b + IMAGE_SHAPE, shape, 8 * uint64_t(rank));
    return at;
}

uint64_t ImageBuilder::begin(uint8_t type, std::initializer_list<uint64_t> shape, uint64_t data_bytes) {
    return begin_shape(type, shape.begin(), unsigned(shape.size()), data_bytes);
}

void ImageBuilder::end(uint64_t at) {
    // Items appended since begin are counted in, so each item must be ended before its nested
    // block.
    uint64_t size = bytes_.size() - at;
    std::memcpy(bytes_.data() + at + IMAGE_SIZE_FIELD, &size, 8);
}

uint8_t* ImageBuilder::data(uint64_t at) {
    const uint8_t* b = bytes_.data() + at;
    return bytes_.data() + at + IMAGE_SHAPE + 8 * uint64_t(load_at<uint16_t>(b + IMAGE_RANK_FIELD) / 4);
}

void ImageBuilder::item_here(uint64_t at, uint64_t index) {
    // In a two-item nested vector the first item starts at 16 + 8 + 16 = 40; if that is a
    // 3-character vector of 32 bytes, the second starts at 72.
    uint64_t offset = bytes_.size() - at;
    std::memcpy(data(at) + 8 * index, &offset, 8);
}

void ImageBuilder::character_vector(const uint8_t* chars, uint64_t n) {
    uint64_t at = begin(IMAGE_CHAR, {n}, n);
    // An empty vector may come with null chars.
    if (n) std::memcpy(data(at), chars, n);
    end(at);
}

void ImageBuilder::integer_scalar(int64_t v) {
    uint64_t at = begin(IMAGE_INT, {}, 8);
    std::memcpy(data(at), &v, 8);
    end(at);
}

void ImageBuilder::float_scalar(double v) {
    uint64_t at = begin(IMAGE_FLOAT, {}, 8);
    std::memcpy(data(at), &v, 8);
    end(at);
}

}  // namespace textforms
