// Holds a Wine prefix's server up while tests run in it, and tells when that
// server started.
//
// Debian's Wine starts the server with -p0: it shuts down as soon as no
// Windows program runs in the prefix, and a program that connects in the
// moment it closes its socket is cut off before its first instruction
// ("wine client error:0: recvmsg: Connection reset by peer"). While this
// program runs, the server has a program and stays.
//
//   holdprefix          prints the server's start time, then waits until it
//                       is ended
//   holdprefix started  prints the server's start time and ends
//
// The start time is Wine's boot time of the system, which is the time its
// server started: the same number from two programs means one server served
// both.

#include <cstdio>
#include <cstring>

#include <windows.h>
#include <winternl.h>

int main(int argc, char** argv)
{
    const bool waits = argc == 1;
    if (!waits && (argc != 2 || std::strcmp(argv[1], "started") != 0)) {
        std::fprintf(stderr, "usage: holdprefix [started]\n");
        return 2;
    }
    SYSTEM_TIMEOFDAY_INFORMATION time{};
    const NTSTATUS status = ::NtQuerySystemInformation(SystemTimeOfDayInformation, &time, sizeof time, nullptr);
    if (status != 0) {
        std::fprintf(stderr, "holdprefix: no time of day: status %08lx\n", static_cast<unsigned long>(status));
        return 1;
    }
    // Flushed at once: whoever started the hold reads this line to know that
    // it holds.
    std::printf("%lld\n", static_cast<long long>(time.BootTime.QuadPart));
    std::fflush(stdout);
    if (waits) {
        ::Sleep(INFINITE);
    }
    return 0;
}
