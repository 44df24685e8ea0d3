// The mark of a packaged application: a program file (a copy of the
// launcher stub) with a saved workspace image appended behind it and a
// 32-byte trailer as the file's last bytes.  The engine writes it when it
// packages a workspace; the launcher tests for it before it starts the
// runtime.
//
// Trailer, little-endian: 16 zero bytes, u32 the workspace size in KB for
// the application, u32 the image's file offset, u32 the image's length,
// u32 the magic 0xDEAD9598 as the file's last four bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr uint32_t PACKAGE_MAGIC = 0xDEAD9598;
inline constexpr size_t PACKAGE_TRAILER_BYTES = 32;
inline constexpr size_t PACKAGE_MAGIC_BYTES = 4;

struct PackagedWorkspaceTrailer {
    uint32_t workspace_kb = 0;
    uint32_t image_offset = 0;
    uint32_t image_length = 0;
};

// The 32 bytes of a trailer, magic included.
void encode_packaged_trailer(const PackagedWorkspaceTrailer& trailer, uint8_t* out);

// Whether four bytes hold the magic.
bool is_package_magic(const uint8_t* last_four);

// Reads the 32 bytes of a trailer: false when its last four bytes are not
// the magic.
bool decode_packaged_trailer(const uint8_t* in, PackagedWorkspaceTrailer& trailer);

// The launcher's test of a program file: only the magic in its last four
// bytes counts.  A file shorter than four bytes is not packaged.
enum class PackageCheck { PACKAGED, NOT_PACKAGED, UNREADABLE };
PackageCheck check_packaged_file(const std::string& path);
