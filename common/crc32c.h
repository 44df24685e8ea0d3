// CRC-32C (the Castagnoli polynomial), the check that the saved files keep
// of their contents.
//
// The processor computes it where it can (on x86-64 with SSE 4.2, long runs
// folded by its carry-less multiply, sixteen lanes at a time where it
// multiplies 512-bit registers, and the rest by its CRC instruction, chosen
// when the program first asks); elsewhere tables do, a word at a time.  Both give the same value for the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC of `length` bytes at `data`, continued from `crc` (0 to start):
// crc32c(crc32c(0, a, n), b, m) is the CRC of a followed by b.
uint32_t crc32c(uint32_t crc, const void* data, size_t length);

// The same by the table alone, whatever the processor.
uint32_t crc32c_portable(uint32_t crc, const void* data, size_t length);

// The routines that compute it, fastest first.  crc32c takes the first one
// the processor runs; a test checks each one it runs against the table.
enum Crc32cRoutine { CRC32C_WIDE_FOLDING, CRC32C_FOLDING, CRC32C_INSTRUCTION, CRC32C_TABLE, CRC32C_ROUTINE_COUNT };

bool crc32c_runs(Crc32cRoutine routine);
uint32_t crc32c_by(Crc32cRoutine routine, uint32_t crc, const void* data, size_t length);
