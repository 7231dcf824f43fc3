#pragma once

// The AVX-512 intrinsics for the AVX-512 paths. GCC 12 warns that the
// intrinsics' own "undefined" placeholder operands may be used uninitialised
// (they are not: the instructions ignore them), inside its header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
