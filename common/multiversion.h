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
//
// Every call of a marked function goes through multiversioned, as
//
//     multiversioned(&float_reduce_rows)(inner, n, ...);
//
// because a marked function may raise an APL error or take an interrupt,
// and GCC assumes that the dispatcher it makes for a marked function never
// throws.  A caller that sees the function's definition (one in the same
// unit, or one optimised with it at link time) then gets no unwind entry
// for the call: an error raised inside ends the process in std::terminate,
// or leaves the caller's cleanups unrun.  multiversioned hands back the
// function's address through an empty asm statement, so the compiler knows
// nothing of what it calls and calls it as any function that may throw.
// The call costs one indirect call where a direct one would go through the
// same load-time choice.
#pragma once

#include <cstddef>  // defines __GLIBC__ where the C library is glibc

#if defined(__has_attribute)
#if __has_attribute(target_clones) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__) && defined(__GLIBC__) && \
    !defined(__AVX2__) && !defined(KOVA_NO_MULTIVERSION)
#define KOVA_MULTIVERSION __attribute__((target_clones("avx2", "default")))
#define KOVA_MULTIVERSION_DISPATCHED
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

// The marked function `function`, for calling: its address hidden from the
// optimiser where GCC makes a dispatcher, as it stands where none is made
// (the call then a direct one).
template <class Function>
[[gnu::always_inline]] inline Function* multiversioned(Function* function) {
#ifdef KOVA_MULTIVERSION_DISPATCHED
    asm("" : "+r"(function));
#endif
    return function;
}
