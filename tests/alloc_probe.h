/* alloc_probe.h - watches the heap through the replaced global operator new
 * and operator delete of the test program, so that a test can tell how many
 * nodes an operation allocated, how many of them are still held, and can make
 * a chosen allocation fail. */

#ifndef ALLOC_PROBE_H
#define ALLOC_PROBE_H

/* Starts recording allocations, forgetting any recorded before. Allocation
 * number 'fail_at' (0 is the first) fails: the nothrow form returns null and
 * the throwing form throws std::bad_alloc. A negative 'fail_at' fails none. */
void StartTracking(int fail_at = -1);

/* Stops recording new allocations. Releases of recorded blocks are still seen,
 * so TrackedLive() stays right while a tree made under tracking is torn down
 * later. */
void StopTracking();

/* Blocks allocated since StartTracking() and not yet released. */
int TrackedLive();

/* Allocations attempted since StartTracking(), failed ones included. */
int TrackedMade();

#endif /* ALLOC_PROBE_H */
