#include "engine/PitchKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
} // namespace
