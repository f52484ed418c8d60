/* handle_probe.cpp - a child for program_test's harness on Windows. Its one
 * argument is the number of a handle to an event in the test; it resets that
 * event, which it can reach only if it inherited the handle, and exits with
 * status 1 if it did, else 0. The test then sees the event still set exactly
 * when the handle stayed its own. */

#include <windows.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    HANDLE h = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(std::strtoll(argv[1], nullptr, 10)));
    return ResetEvent(h) != 0 ? 1 : 0;
}
