#pragma once

// The dot products of the pitch tracker's autocorrelation, in two forms: SSE2 (every x86-64
// machine) and AVX (used when the processor and the system support it). Both keep the same sixteen
// partial sums, filled in the same order and added up the same way at the end, so they give the
// same results to the bit and the tracker's choices never depend on the machine.
namespace zvvell::effects::pitchkernels
{
// sums[m] = the sum of a[j] x b[m][j] over j = 0 .. n - 1, for m = 0 .. lags - 1 (lags is 1 or 3;
// three lags share the loads of a). Partial sum p (0..15) holds the products of the j with
// j % 16 == p below the last whole 16; they are added as ((p0-3 + p4-7) + (p8-11 + p12-15))
// lane-wise, then across the four lanes, then the products of the last n % 16 values in order.
void productSumsSse2 (const float* a, const float* const* b, int lags, int n, float* sums) noexcept;
void productSumsAvx (const float* a, const float* const* b, int lags, int n, float* sums) noexcept;

// True when the AVX form may run here.
bool haveAvx() noexcept;
} // namespace zvvell::effects::pitchkernels
