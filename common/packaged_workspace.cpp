// Writing and testing the packaged application's trailer.
#include "common/packaged_workspace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Stores three numbers and a magic at fixed offsets in a trailer, reads them back, and tests
// whether a file ends in that magic. Encoder and decoder share these offsets, so moving one
// changes the format for both. The file test reads the closing bytes alone and leaves the other
// fields unexamined.
constexpr size_t SIZE_FIELD = 16;
constexpr size_t OFFSET_FIELD = 20;
constexpr size_t LENGTH_FIELD = 24;
constexpr size_t MAGIC_FIELD = 28;

// Lowest byte first on any host: 0x01020304 is stored as 04 03 02 01.
void put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

uint32_t get32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

}  // namespace

void encode_packaged_trailer(const PackagedWorkspaceTrailer& trailer, uint8_t* out) {
    // Bytes 0 to 15 belong to no field, so they stay zero.
    std::memset(out, 0, PACKAGE_TRAILER_BYTES);
    put32(out + SIZE_FIELD, trailer.workspace_kb);
    put32(out + OFFSET_FIELD, trailer.image_offset);
    put32(out + LENGTH_FIELD, trailer.image_length);
    put32(out + MAGIC_FIELD, PACKAGE_MAGIC);
}

bool is_package_magic(const uint8_t* last_four) { return get32(last_four) == PACKAGE_MAGIC; }

// Without the magic, `trailer` keeps its old values.
bool decode_packaged_trailer(const uint8_t* in, PackagedWorkspaceTrailer& trailer) {
    if (!is_package_magic(in + MAGIC_FIELD)) return false;
    trailer.workspace_kb = get32(in + SIZE_FIELD);
    trailer.image_offset = get32(in + OFFSET_FIELD);
    trailer.image_length = get32(in + LENGTH_FIELD);
    return true;
}

PackageCheck check_packaged_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return PackageCheck::UNREADABLE;
    uint8_t last[PACKAGE_MAGIC_BYTES];
    ssize_t n = -1;
    // A file shorter than the magic fails this seek, so n stays -1 and the result is NOT_PACKAGED.
    if (::lseek(fd, -off_t(PACKAGE_MAGIC_BYTES), SEEK_END) >= 0) {
        do n = ::read(fd, last, sizeof last);
        while (n < 0 && errno == EINTR);
    }
    ::close(fd);
    return n == ssize_t(sizeof last) && is_package_magic(last) ? PackageCheck::PACKAGED : PackageCheck::NOT_PACKAGED;
}
