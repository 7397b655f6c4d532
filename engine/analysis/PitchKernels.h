#pragma once

// The dot products of the pitch tracker's autocorrelation, in two forms: SSE2 (every x86-64
// machine) and AVX (used when the processor and the system support it). Both keep the same sixteen
// partial sums, filled in the same order and added up the same way at the end, so they give the
// same results to the bit and the tracker's choices never depend on the machine.
namespace zvvell::effects::pitchkernels
{
// sums[m] = the sum of a[j] x b[m][j] over j = 0 .. n - 1, for m = 0 .. lags - 1 (lags is 1, 3 or
// 6; the lags of one call share the loads of a, and each lag's sum is the same whatever lags share
// its call). Partial sum p (0..15) holds the products of the j with
// j % 16 == p below the last whole 16; they are added as ((p0-3 + p4-7) + (p8-11 + p12-15))
// lane-wise, then across the four lanes, then the products of the last n % 16 values in order.
void productSumsSse2 (const float* a, const float* const* b, int lags, int n, float* sums) noexcept;
void productSumsAvx (const float* a, const float* const* b, int lags, int n, float* sums) noexcept;

// True when the AVX form may run here.
bool haveAvx() noexcept;

// The normalised autocorrelation of n lags from their product sums and energies, four lags at a
// time: r[i] = clamp (sumAB[i] / (sqrt (sumAA x sumBB[i]) + 1e-12), -1, 1). The square root and
// the division are correctly rounded in the lanes as in scalar code, and the clamp keeps a NaN as
// std::clamp does, so every value is the scalar formula's to the bit.
void normalisedCorrelations (const float* sumAB, const float* sumBB, float sumAA, int n, float* r) noexcept;

// Where a scan of r[0 .. n - 1] that keeps each value greater than the best so far, starting
// from -1, ends: the first index of the largest value above -1, or -1 when no value is above -1.
// A NaN is never chosen. The largest value is found four lanes at a time first.
int firstLargestAboveMinusOne (const float* r, int n) noexcept;

// What the sum of squares of a window taken in single precision in time order (even[0], odd[0],
// even[1], odd[1], ... for `pairs` pairs) says: whether it lies below `threshold` and whether it
// is finite. exactSum is the same sum in double: the float sum lies within 2e-4 of it (relative;
// its roundings are at most 2048 of 6e-8 each), so the float sum itself is only run when exactSum
// is within 1e-3 of the threshold or of overflow, or is not finite. The answers are always those
// of the float sum.
struct WindowEnergy
{
    bool belowThreshold = false;
    bool finite = true;
};

WindowEnergy windowEnergy (const float* even, const float* odd, int pairs, double exactSum, float threshold) noexcept;
} // namespace zvvell::effects::pitchkernels
