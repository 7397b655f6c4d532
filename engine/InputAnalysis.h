#pragma once

#include <array>

// Helpers of the input analysis: how the five musical bands map onto the 2048-point FFT.
namespace zvvell::analysis
{
struct BandEdges
{
    float lowHz;
    float highHz;
};

// SUB, BODY, LOW MID, PRESENCE, AIR.
inline constexpr std::array<BandEdges, 5> bands { { { 25.0f, 80.0f },
                                                    { 80.0f, 180.0f },
                                                    { 180.0f, 600.0f },
                                                    { 600.0f, 2500.0f },
                                                    { 2500.0f, 8000.0f } } };

// FFT bins first .. end - 1 that a band averages; a band narrower than a bin uses the single
// bin `first`. A sample rate below 1 counts as 1.
struct BinRange
{
    int first;
    int end;
};

BinRange bandBins (BandEdges band, double sampleRate) noexcept;
} // namespace zvvell::analysis
