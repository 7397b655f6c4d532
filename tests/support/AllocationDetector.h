#pragma once

#include <cstddef>

// Counts heap allocations made on the calling thread while a ScopedAllocationCheck is alive.
// The test executable replaces the global operator new family to feed it.
namespace zvvell::test
{
class ScopedAllocationCheck
{
public:
    ScopedAllocationCheck();
    ~ScopedAllocationCheck();

    // Allocations made on this thread since construction.
    std::size_t allocations() const;

    ScopedAllocationCheck (const ScopedAllocationCheck&) = delete;
    ScopedAllocationCheck& operator= (const ScopedAllocationCheck&) = delete;

private:
    std::size_t startCount;
    bool wasActive;
};

// Runs fn and returns how many heap allocations it made on this thread.
template <typename Fn>
std::size_t countAllocations (Fn&& fn)
{
    ScopedAllocationCheck check;
    fn();
    return check.allocations();
}
} // namespace zvvell::test
