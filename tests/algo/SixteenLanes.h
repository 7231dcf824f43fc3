#pragma once

class CDelayLineFX;

// The core's vector stages at the AVX-512 path's width of sixteen lanes, with lanes
// that any x86-64 processor runs: what those stages do at that width (block bounds,
// stretches, judged reads) is held to the scalar path even where no processor has
// AVX-512.
void processSixteenLanes(CDelayLineFX& core, float** in, float** out, int n);
