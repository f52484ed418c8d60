/* alloc_probe.cpp - the replaced global allocation functions behind
 * alloc_probe.h. Every block comes from malloc and goes back to free, so the
 * ones the C++ runtime allocated before a test started can be released here
 * too. */

#include "alloc_probe.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

const int MaxLive = 8192; /* more blocks than any test holds at once */

bool tracking = false; /* whether new allocations are recorded */
int fail_at = -1;      /* number of the allocation that fails, or -1 */
int made = 0;          /* allocations attempted while tracking */
void *live[MaxLive];   /* recorded blocks not yet released, in no order */
int nlive = 0;         /* entries in use in 'live' */

/* Allocates 'size' bytes, recording the block while tracking; null when the
 * allocation is the one chosen to fail or malloc has none. */
void *Allocate(std::size_t size)
{
    if (!tracking)
        return std::malloc(size != 0 ? size : 1);
    if (made++ == fail_at)
        return nullptr;
    if (nlive == MaxLive) {
        std::fputs("alloc_probe: too many live blocks\n", stderr);
        std::abort();
    }
    void *block = std::malloc(size != 0 ? size : 1);
    if (block != nullptr)
        live[nlive++] = block;
    return block;
}

/* Forgets 'block' if it was recorded, then frees it. */
void Release(void *block)
{
    if (block == nullptr)
        return;
    for (int i = 0; i < nlive; i++) {
        if (live[i] == block) {
            live[i] = live[--nlive];
            break;
        }
    }
    std::free(block);
}

void *AllocateOrThrow(std::size_t size)
{
    void *block = Allocate(size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

} // namespace

void StartTracking(int fail)
{
    tracking = true;
    fail_at = fail;
    made = 0;
    nlive = 0;
}

void StopTracking()
{
    tracking = false;
}

int TrackedLive()
{
    return nlive;
}

int TrackedMade()
{
    return made;
}

void *operator new(std::size_t size)
{
    return AllocateOrThrow(size);
}

void *operator new[](std::size_t size)
{
    return AllocateOrThrow(size);
}

void *operator new(std::size_t size, const std::nothrow_t & /*tag*/) noexcept
{
    return Allocate(size);
}

void *operator new[](std::size_t size, const std::nothrow_t & /*tag*/) noexcept
{
    return Allocate(size);
}

void operator delete(void *block) noexcept
{
    Release(block);
}

void operator delete[](void *block) noexcept
{
    Release(block);
}

void operator delete(void *block, std::size_t /*size*/) noexcept
{
    Release(block);
}

void operator delete[](void *block, std::size_t /*size*/) noexcept
{
    Release(block);
}

void operator delete(void *block, const std::nothrow_t & /*tag*/) noexcept
{
    Release(block);
}

void operator delete[](void *block, const std::nothrow_t & /*tag*/) noexcept
{
    Release(block);
}
