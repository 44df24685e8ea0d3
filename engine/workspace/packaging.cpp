// Packaging a workspace behind the launcher stub.
#include "engine/workspace/packaging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/crc32c.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/workspace/command_line.h"
#include "engine/workspace/workspace_files.h"
#include "engine/workspace/workspace_image.h"
#include "engine/workspace/workspace_save.h"
#include "platform/config_store.h"
#include "platform/host_system.h"

namespace {

// Builds a program from a copy of the launcher stub, the workspace image and a trailer, and serves
// workspace reads from such an image when the running program carries one. Packaging copies the
// stub first, then compacts the heap and appends the rest; a failure while appending removes the
// target. The readers share one copy of the image, loaded on first use and kept whether or not an
// image was found, and the size and start reads use the ordinary file calls when there is none.
constexpr size_t COPY_PIECE = size_t(1) << 20;

// The packaged image of this program's own file, looked up once.
struct PackagedImage {
    bool present = false;
    PackagedWorkspaceTrailer trailer;
    std::vector<uint8_t> bytes;
};

// Fills the whole range or fails: a short read only moves the window on, while end of file before
// n bytes counts as failure.
bool read_at(int fd, uint8_t* into, uint64_t n, uint64_t offset) {
    while (n > 0) {
        ssize_t r = ::pread(fd, into, size_t(std::min<uint64_t>(n, COPY_PIECE)), off_t(offset));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        into += r;
        n -= uint64_t(r);
        offset += uint64_t(r);
    }
    return true;
}

// The trailer must name an image that lies wholly before it.
PackagedImage load_packaged_image() {
    PackagedImage image;
    int fd = ::open(OWN_PROGRAM_FILE, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return image;
    struct stat st;
    uint8_t trailer[PACKAGE_TRAILER_BYTES];
    // The order of the tests matters: the size test keeps the unsigned subtraction from wrapping,
    // and the trailer is decoded before its fields are used. The sum is taken in 64 bits. In a
    // 1000-byte file with a 32-byte trailer, the image must end at or before byte 968.
    bool found = ::fstat(fd, &st) == 0 && uint64_t(st.st_size) >= PACKAGE_TRAILER_BYTES &&
                 read_at(fd, trailer, sizeof trailer, uint64_t(st.st_size) - PACKAGE_TRAILER_BYTES) &&
                 decode_packaged_trailer(trailer, image.trailer) &&
                 uint64_t(image.trailer.image_offset) + image.trailer.image_length <=
                     uint64_t(st.st_size) - PACKAGE_TRAILER_BYTES;
    if (found) {
        image.bytes.resize(image.trailer.image_length);
        found = read_at(fd, image.bytes.data(), image.bytes.size(), image.trailer.image_offset);
    }
    ::close(fd);
    image.present = found;
    if (!found) image.bytes = std::vector<uint8_t>();
    return image;
}

const PackagedImage& packaged_image() {
    static const PackagedImage image = load_packaged_image();
    return image;
}

bool write_all(int fd, const uint8_t* data, uint64_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, size_t(std::min<uint64_t>(n, COPY_PIECE)));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= uint64_t(w);
    }
    return true;
}

// Copies the stub to a new `target`; its size, or -1.
int64_t copy_stub(const std::string& target) {
    int in = ::open(program_path(PACKAGE_STUB_FOLDER, PACKAGE_STUB_NAME).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return -1;
    int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    // Both the byte count and the failure flag: -1 skips or ends the loop, and the target is
    // unlinked only if it was opened here.
    int64_t size = out < 0 ? -1 : 0;
    std::vector<uint8_t> piece(COPY_PIECE);
    while (size >= 0) {
        ssize_t r = ::read(in, piece.data(), piece.size());
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) break;
        if (r < 0 || !write_all(out, piece.data(), uint64_t(r))) size = -1;
        else size += r;
    }
    ::close(in);
    if (out >= 0 && ::close(out) != 0) size = -1;
    if (size < 0 && out >= 0) ::unlink(target.c_str());
    return size;
}

// A size of 1 or more stored in the workspace wins, capped to 32 bits; 0 falls back to the wssize
// preference, a negative one counting as 0.
uint32_t application_kilobytes(Workspace* ws) {
    uint64_t asked = ws_load<uint64_t>(ws, PACKAGED_SIZE_POS);
    if (asked >= 1) return uint32_t(std::min<uint64_t>(asked, UINT32_MAX));
    return uint32_t(std::max(engine_start_up.prefs.wssize, 0));
}

}  // namespace

int package_workspace_as_application(const std::string& target, Workspace* ws) {
    int64_t stub = copy_stub(target);
    if (stub < 0) return ERR_LOGICAL_UNIT_NOT_FOUND;
    // Stamped as a save stamps it, so that the loader takes the image.
    stamp_workspace_image(ws);
    // Compaction can move heap_top, so it has to finish before the sizes and the checksum are
    // taken.
    close_all_spare_item_room(ws);
    compact_heap_fully(ws);
    compact_heap_now(ws);
    // The image is laid out as a save lays out its file, check included:
    // the loader verifies the packaged image as it verifies a saved one.
    uint64_t heap = ws->heap_top, stack = ws->stack_base - ws->stack_top;
    // The second checksum continues from the first, so one value covers heap and then stack, in
    // the order they are written below. The length recorded here leaves out the check itself,
    // while the trailer's length includes it.
    ImageCheck check{IMAGE_CHECK_MARK, crc32c(crc32c(0, ws_base(ws), heap), ws_ptr(ws, ws->stack_top), stack),
                     heap + stack};
    uint64_t length = heap + stack + sizeof check;
    uint8_t trailer[PACKAGE_TRAILER_BYTES];
    encode_packaged_trailer({application_kilobytes(ws), uint32_t(stub), uint32_t(length)}, trailer);
    // The trailer holds narrowed sizes, so a stub or image too large for 32 bits stops here,
    // before anything is appended.
    bool written = uint64_t(stub) <= UINT32_MAX && length <= UINT32_MAX;
    int fd = written ? ::open(target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC) : -1;
    // The trailer goes last because the reader finds it by its distance from the end of the file.
    written = fd >= 0 && write_all(fd, ws_base(ws), heap) && write_all(fd, ws_ptr(ws, ws->stack_top), stack) &&
              write_all(fd, reinterpret_cast<const uint8_t*>(&check), sizeof check) &&
              write_all(fd, trailer, sizeof trailer) && ::fsync(fd) == 0;
    if (fd >= 0 && ::close(fd) != 0) written = false;
    if (!written) {
        ::unlink(target.c_str());
        return ERR_FILE_IO;
    }
    return 0;
}

int read_packaged_workspace(uint8_t* buffer, uint64_t count) {
    const PackagedImage& image = packaged_image();
    if (!image.present) return ERR_FILE_IO;
    std::memcpy(buffer, image.bytes.data(), size_t(std::min<uint64_t>(count, image.bytes.size())));
    return 0;
}

bool packaged_mode(PackagedWorkspaceTrailer* trailer) {
    const PackagedImage& image = packaged_image();
    if (image.present && trailer) *trailer = image.trailer;
    return image.present;
}

int workspace_size_of(const FilePlace& place, uint64_t& size) {
    if (!packaged_mode()) return file_size_of(place, size);
    size = packaged_image().bytes.size();
    return FILE_OK;
}

int read_workspace_start(const FilePlace& place, uint8_t* buffer, uint64_t length, const ReadProgress& progress) {
    if (!packaged_mode()) return read_file_start(place, buffer, length, progress);
    // Tested here because the copy below shortens an oversized request and still reports success.
    if (length > packaged_image().bytes.size()) return FILE_SHORT;
    return read_packaged_workspace(buffer, length) == 0 ? FILE_OK : FILE_FAILED;
}
