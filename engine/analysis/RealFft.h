#pragma once

namespace zvvell::analysis
{
// Magnitudes of the 2048-point DFT of real input, X[k] = sum x[n] exp (-2 pi i k n / 2048), for
// k = 0 .. 1024 (the other half mirrors them). The 2048 real samples are packed as 1024 complex
// ones (even samples real, odd samples imaginary), transformed by a radix-4 FFT of 1024 points
// and split into the spectrum of the real input.
//
// The tables are built by the constructor; `perform` allocates nothing and works in the
// object's own scratch, so one object serves one thread at a time.
class RealFft
{
public:
    static constexpr int size = 2048;
    static constexpr int numMagnitudes = size / 2 + 1;

    RealFft() noexcept;

    // Reads `size` samples from input and writes |X[k]| for k = 0 .. size / 2 to magnitudes
    // (numMagnitudes values). input and magnitudes may be the same array. Runs the AVX form where
    // the processor has AVX, the SSE2 form otherwise.
    void perform (const float* input, float* magnitudes) noexcept;

    // The two forms. They take the same steps in the same order for every value (the AVX form
    // runs eight values at a time where the SSE2 form runs four, and neither fuses a multiply
    // and an add), so they give the same magnitudes to the bit. performAvx may only run where
    // the processor has AVX (zvvell::effects::processorHasAvx).
    void performSse2 (const float* input, float* magnitudes) noexcept;
    void performAvx (const float* input, float* magnitudes) noexcept;

private:
    static constexpr int half = size / 2; // points of the complex transform
    static constexpr int quarterOfHalf = half / 4;

    // The complex transform's work arrays, real and imaginary parts apart.
    alignas (32) float re[half];
    alignas (32) float im[half];

    // Twiddles of the radix-4 passes: for each pass of quarter length q = 4, 16, 64, 256 in turn,
    // six runs of q values: Re and Im of w^j, w^2j and w^3j, w = exp (-2 pi i / 4q), j = 0 .. q - 1.
    alignas (16) float passTwiddles[6 * (4 + 16 + 64 + 256)];

    // cos and -sin of 2 pi k / size for k = 0 .. half: the split into the real input's spectrum.
    alignas (16) float splitCos[half + 1];
    alignas (16) float splitSin[half + 1];

    // Where the first pass stores the 4-point transform that starts at complex sample d
    // (d = 0 .. 255): the base-4 digit reversal of d, times 4.
    int firstPassSlot[quarterOfHalf];
};
} // namespace zvvell::analysis
