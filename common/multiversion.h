// Function multiversioning: hot loops compiled once for the build's
// baseline and once more for a newer instruction set, the machine's own
// processor choosing between them when the program loads.
//
// KOVA_MULTIVERSION before a function definition makes the compiler emit an
// AVX2 copy and a baseline copy of it and a resolver (an ELF indirect
// function) that picks one at load time, so the build still runs on any
// x86-64.  Code the function inlines is compiled into both copies, so a
// marked function should be the loop itself or call its loop body inline
// (templates and lambdas instantiated inside it are inlined as usual).
//
// It stands for nothing where the dispatch is unavailable or pointless:
// another architecture or C library, a compiler without target_clones,
// Clang (which gives the dispatching symbol a name of its own, so calls
// from other units do not link), a build whose baseline already has AVX2
// (-march=native on such a machine), or a build configured with
// -DKOVA_MULTIVERSION=OFF (which defines KOVA_NO_MULTIVERSION).  The marked
// functions must not be templates or inline functions: each is one ordinary
// function with external or internal linkage.
#pragma once

#include <cstddef>  // defines __GLIBC__ where the C library is glibc

#if defined(__has_attribute)
#if __has_attribute(target_clones) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__) && defined(__GLIBC__) && \
    !defined(__AVX2__) && !defined(KOVA_NO_MULTIVERSION)
#define KOVA_MULTIVERSION __attribute__((target_clones("avx2", "default")))
#endif
#endif

#ifndef KOVA_MULTIVERSION
#define KOVA_MULTIVERSION
#endif

// KOVA_MULTIVERSION for a function that reaches its loops through calls
// (templates chosen by a switch, say): GCC compiles those callees into
// each copy only when told to inline everything the function calls.
// Under Clang both stand for nothing.
#if defined(__clang__)
#define KOVA_MULTIVERSION_FLATTEN KOVA_MULTIVERSION
#else
#define KOVA_MULTIVERSION_FLATTEN KOVA_MULTIVERSION __attribute__((flatten))
#endif
