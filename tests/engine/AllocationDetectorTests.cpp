/*
 * Runs small snippets under the allocation counter and checks the count: at least one for each
 * route to the heap tried here, exactly zero for stack work and for what another thread allocates.
 * The lower bound leaves room for libraries that allocate more than once for one object.
 */
#include "support/AllocationDetector.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdlib>
#include <memory>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
using zvvell::test::countAllocations;

// Keeps the compiler from eliding an allocation whose result is never used.
void* volatile escape = nullptr;

// The detector must see every way code can reach the heap, or a clean processBlock proves nothing.
TEST (AllocationDetector, CatchesDeliberateAllocations)
{
    EXPECT_GE (countAllocations ([] { auto p = std::make_unique<int> (3); escape = p.get(); }), 1u);
    EXPECT_GE (countAllocations ([] { std::vector<float> v (100); escape = v.data(); }), 1u);
    EXPECT_GE (countAllocations ([] { auto* p = std::malloc (64); escape = p; std::free (p); }), 1u);
    EXPECT_GE (countAllocations ([] { juce::String s ("a string long enough to need the heap"); (void) s; }), 1u);
    EXPECT_GE (countAllocations ([] { juce::AudioBuffer<float> b (2, 256); (void) b; }), 1u);
}

TEST (AllocationDetector, CountsNothingForStackWork)
{
    float data[64] {};
    EXPECT_EQ (countAllocations ([&] {
                   for (auto& x : data)
                       x = x * 0.5f + 1.0f;
               }),
               0u);
}

TEST (AllocationDetector, CountsOnlyTheCallingThread)
{
    // A two-step handshake: 1 says the check is open, 2 says the other thread has allocated. The
    // thread starts before the check, since starting it may allocate on this thread, and its 1000
    // doubles are allocated strictly within the check's lifetime.
    std::atomic<int> phase { 0 };
    std::thread other ([&] {
        while (phase.load() != 1)
            std::this_thread::yield();
        auto p = std::make_unique<double[]> (1000);
        (void) p;
        phase = 2;
    });

    {
        zvvell::test::ScopedAllocationCheck check;
        phase = 1;
        while (phase.load() != 2)
            std::this_thread::yield();
        EXPECT_EQ (check.allocations(), 0u);
    }

    other.join();
}
} // namespace
