#include "engine/analysis/PitchKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
namespace kernels = zvvell::effects::pitchkernels;

std::uint32_t bitsOf (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    return bits;
}

// The AVX form gives the SSE2 form's sums to the bit (the tracker's choices must not depend on
// the machine), for one and three lags, at every length around the sixteen-value step and at
// every alignment of the inputs; both stay close to the sums in double precision.
TEST (PitchKernels, AvxSumsEqualSse2SumsToTheBit)
{
    std::mt19937 generator (7);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    std::vector<float> data (2048);

    for (auto& v : data)
        v = value (generator);

    // A few large values, so that the order of the additions shows in the rounding.
    data[37] = 3000.0f;
    data[611] = -2500.0f;

    for (int lags : { 1, 3 })
    {
        for (int n : { 0, 1, 15, 16, 17, 31, 32, 33, 297, 300, 511 })
        {
            for (int offset : { 0, 1, 2, 3, 5, 8 })
            {
                const float* a = data.data() + offset;
                const float* b[3] = { data.data() + 700 + offset, data.data() + 703, data.data() + 1200 + 2 * offset };
                float sse2[3] {}, avx[3] {};

                kernels::productSumsSse2 (a, b, lags, n, sse2);

                for (int m = 0; m < lags; ++m)
                {
                    double exact = 0.0, magnitude = 0.0;

                    for (int j = 0; j < n; ++j)
                    {
                        exact += (double) a[j] * (double) b[m][j];
                        magnitude += std::abs ((double) a[j] * (double) b[m][j]);
                    }

                    ASSERT_NEAR (sse2[m], exact, 1.0e-6 * magnitude + 1.0e-30) << "lags " << lags << ", n " << n << ", m " << m;
                }

                if (! kernels::haveAvx())
                    continue;

                kernels::productSumsAvx (a, b, lags, n, avx);

                for (int m = 0; m < lags; ++m)
                    ASSERT_EQ (bitsOf (avx[m]), bitsOf (sse2[m])) << "lags " << lags << ", n " << n << ", offset " << offset << ", m " << m;
            }
        }
    }

    if (! kernels::haveAvx())
        GTEST_SKIP() << "no AVX here: only the SSE2 form was checked";
}
// Each lag's sum is the same whatever lags share its call: six and three lags at a time give, in
// both forms, the single-lag sums of the SSE2 form to the bit, for neighbouring lags of both
// parities as the tracker passes them (every second sample, the lags' windows overlapping).
TEST (PitchKernels, GroupedLagsGiveEachLagsOwnSumToTheBit)
{
    std::mt19937 generator (17);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    std::vector<float> even (1024), odd (1024);

    for (std::size_t i = 0; i < even.size(); ++i)
    {
        even[i] = value (generator);
        odd[i] = value (generator) * (i % 37 == 0 ? 4000.0f : 1.0f);
    }

    const auto samplesFrom = [&] (int k) { return ((k & 1) != 0 ? odd.data() : even.data()) + (k >> 1); };

    using Kernel = void (*) (const float*, const float* const*, int, int, float*) noexcept;
    const struct
    {
        const char* name;
        Kernel kernel;
        bool available;
    } forms[] = { { "SSE2", kernels::productSumsSse2, true }, { "AVX", kernels::productSumsAvx, kernels::haveAvx() } };

    for (const auto& form : forms)
    {
        if (! form.available)
            continue;

        for (int lags : { 3, 6 })
        {
            for (int firstK : { 430, 431, 509, 510 })
            {
                for (int n : { 16, 47, 297, 250 })
                {
                    for (int lag0 : { 27, 28, 100, 400 })
                    {
                        const float* a = samplesFrom (firstK);
                        const float* b[6];
                        float grouped[6] {};

                        for (int m = 0; m < lags; ++m)
                            b[m] = samplesFrom (firstK - lag0 - m);

                        form.kernel (a, b, lags, n, grouped);

                        for (int m = 0; m < lags; ++m)
                        {
                            float alone = 0.0f;
                            kernels::productSumsSse2 (a, &b[m], 1, n, &alone);
                            ASSERT_EQ (bitsOf (grouped[m]), bitsOf (alone))
                                << form.name << ", " << lags << " lags, firstK " << firstK << ", n " << n << ", lag " << lag0 + m;
                        }
                    }
                }
            }
        }
    }

    if (! kernels::haveAvx())
        GTEST_SKIP() << "no AVX here: only the SSE2 form was checked";
}

// The strongest lag is where the plain scan (keep each value greater than the best so far, from
// -1) ends, for ties, NaN, both zeros, values at -1 and at 1, and every count around the lanes.
TEST (PitchKernels, FirstLargestIsWhereThePlainScanEnds)
{
    const auto plainScan = [] (const float* r, int n)
    {
        float best = -1.0f;
        int index = -1;

        for (int i = 0; i < n; ++i)
        {
            if (r[i] > best)
            {
                best = r[i];
                index = i;
            }
        }

        return index;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::mt19937 generator (23);
    std::uniform_int_distribution<int> pick (0, 7);
    const float palette[8] { -1.0f, -0.5f, -0.0f, 0.0f, 0.25f, 0.9f, 1.0f, nan };

    const struct
    {
        const char* what;
        std::vector<float> r;
    } fixed[] = {
        { "a tie: the first one", { 0.1f, 0.8f, 0.3f, 0.8f, 0.8f, 0.2f } },
        { "a NaN before the largest", { nan, 0.2f, nan, 0.7f, nan } },
        { "only NaN and -1", { nan, -1.0f, nan, -1.0f, -1.0f } },
        { "-0 then 0", { -1.0f, -0.0f, 0.0f, -1.0f, -0.0f } },
        { "the largest last, in the tail", { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.95f } },
        { "nothing", {} },
    };

    for (const auto& c : fixed)
        EXPECT_EQ (kernels::firstLargestAboveMinusOne (c.r.data(), (int) c.r.size()), plainScan (c.r.data(), (int) c.r.size())) << c.what;

    for (int trial = 0; trial < 2000; ++trial)
    {
        std::vector<float> r ((std::size_t) (trial % 23));

        for (auto& v : r)
            v = palette[pick (generator)];

        ASSERT_EQ (kernels::firstLargestAboveMinusOne (r.data(), (int) r.size()), plainScan (r.data(), (int) r.size())) << "trial " << trial;
    }
}

// The four-lag normalisation gives the scalar formula's value to the bit for every lag, whatever
// the count (the lanes and the tail), over a dense sweep of sums and energies from zero and the
// denormals up to overflow, negative product sums included, and NaN where the scalar gives NaN.
TEST (PitchKernels, NormalisedCorrelationsEqualThePlainFormulaToTheBit)
{
    const auto plain = [] (float sumAB, float sumAA, float sumBB)
    { return std::clamp (sumAB / (std::sqrt (sumAA * sumBB) + 0.000000000001f), -1.0f, 1.0f); };

    std::vector<float> values { 0.0f, -0.0f, 1.0e-40f, 1.0e-30f, 1.0e-13f, 1.0e-12f, 0.25f, 1.0f, 3.0f, 1.0e20f, 3.0e38f,
                                std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };
    std::mt19937 generator (11);
    std::uniform_real_distribution<float> exponent (-30.0f, 30.0f);

    for (int i = 0; i < 4000; ++i)
        values.push_back (std::pow (2.0f, exponent (generator)));

    std::vector<float> sumAB, sumBB;

    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // Product sums of both signs around the energies, so that many land beyond +-1.
        const float bb = values[(i * 7) % values.size()];
        sumBB.push_back (bb);
        sumAB.push_back ((i % 2 == 0 ? 1.0f : -1.0f) * values[i] * (0.5f + (float) (i % 5) * 0.3f));
    }

    for (const float sumAA : { 0.0f, 1.0e-20f, 0.7f, 12.0f, 1.0e30f, std::numeric_limits<float>::quiet_NaN() })
    {
        for (int n : { 0, 1, 3, 4, 5, 7, 8, 403, (int) sumAB.size() })
        {
            std::vector<float> r ((std::size_t) n + 1, 99.0f);
            kernels::normalisedCorrelations (sumAB.data(), sumBB.data(), sumAA, n, r.data());

            for (int i = 0; i < n; ++i)
            {
                const float expected = plain (sumAB[(std::size_t) i], sumAA, sumBB[(std::size_t) i]);

                if (std::isnan (expected))
                    ASSERT_TRUE (std::isnan (r[(std::size_t) i])) << "sumAA " << sumAA << ", lag " << i;
                else
                    ASSERT_EQ (bitsOf (r[(std::size_t) i]), bitsOf (expected)) << "sumAA " << sumAA << ", n " << n << ", lag " << i;
            }

            EXPECT_EQ (r[(std::size_t) n], 99.0f) << "nothing is written past the last lag";
        }
    }
}
// The window's silence and overflow checks give what the float sum of its squares in time order
// gives, for windows scaled so that the float sum lands just below, on and just above the
// silence threshold and the overflow limit (where the double sum cannot decide and the float sum
// runs), far from both, and with an infinite value in the window.
TEST (PitchKernels, WindowEnergyDecidesAsTheFloatSumOfSquares)
{
    constexpr int pairs = 512;
    constexpr float threshold = 0.0000001f;
    std::mt19937 generator (3);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    std::vector<float> shape (2 * pairs);

    for (auto& v : shape)
        v = value (generator);

    const auto floatSum = [] (const std::vector<float>& even, const std::vector<float>& odd)
    {
        float energy = 0.0f;

        for (std::size_t i = 0; i < even.size(); ++i)
        {
            energy += even[i] * even[i];
            energy += odd[i] * odd[i];
        }

        return energy;
    };

    std::vector<float> even (pairs), odd (pairs);
    const auto fill = [&] (float scale)
    {
        for (int i = 0; i < pairs; ++i)
        {
            even[(std::size_t) i] = scale * shape[(std::size_t) (2 * i)];
            odd[(std::size_t) i] = scale * shape[(std::size_t) (2 * i + 1)];
        }
    };

    fill (1.0f);
    const float unitEnergy = floatSum (even, odd);
    std::vector<float> scales { 0.0f, 1.0e-30f, 1.0e-6f, 1.0f, 1.0e15f, 1.0e19f, 1.0e20f };

    // Around the threshold and around overflow, in steps finer than the float sum's own rounding.
    for (const float target : { threshold, std::numeric_limits<float>::max() })
        for (int k = -400; k <= 400; ++k)
            scales.push_back (std::sqrt (target / unitEnergy) * (1.0f + 0.00001f * (float) k));

    int floatSumsAtTheEdge = 0;

    for (const float scale : scales)
    {
        for (const bool withInfinity : { false, true })
        {
            fill (scale);

            if (withInfinity)
                odd[200] = std::numeric_limits<float>::infinity();

            double exact = 0.0;

            for (int i = 0; i < pairs; ++i)
                exact += (double) even[(std::size_t) i] * (double) even[(std::size_t) i]
                       + (double) odd[(std::size_t) i] * (double) odd[(std::size_t) i];

            const float plain = floatSum (even, odd);
            const auto energy = kernels::windowEnergy (even.data(), odd.data(), pairs, exact, threshold);

            ASSERT_EQ (energy.belowThreshold, plain < threshold) << "scale " << scale << (withInfinity ? " with infinity" : "");
            ASSERT_EQ (energy.finite, std::isfinite (plain)) << "scale " << scale << (withInfinity ? " with infinity" : "");
            floatSumsAtTheEdge += std::abs ((double) plain / (double) threshold - 1.0) < 0.0001 ? 1 : 0;
        }
    }

    EXPECT_GT (floatSumsAtTheEdge, 5) << "the sweep must reach the threshold itself";
}
} // namespace
