// Starts a program in this process's console and ends with its exit status:
// a console set up as a user may have it, for the Windows program's tests.
//
//   inconsole CODEPAGE PROGRAM  sets the console's output code page first
//   inconsole chcpCODEPAGE PROGRAM
//                               sets its input and output code pages first,
//                               as chcp does (chcp437)
//   inconsole conin PROGRAM     gives the program the console's input as its
//                               standard output: a console, which cannot be
//                               written to
//   inconsole keysleft PROGRAM  once the program has ended, says how many key
//                               presses it left in the console's input for
//                               whatever reads it next: "key presses left: N"
//   inconsole keyslater PROGRAM says "the program waits" once the program
//                               reads the console for its key, so that keys
//                               are typed then; once it has ended, the same
//                               as keysleft when a key has come, or after
//                               five seconds without one
//   inconsole modes PROGRAM     says the console's input mode while the
//                               program reads it for its key, "during the
//                               wait: line input off, echo off, processed
//                               input off" (or on), and once it has ended
//                               "after the program: as found" (or how it
//                               was changed)
//   inconsole cmd LINE          runs the line through cmd /c, as typed at its
//                               prompt or written in a batch file

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>

namespace {

// A console handle of this process's that the program inherits.
HANDLE inherited(HANDLE handle)
{
    HANDLE copy = nullptr;
    if (::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)
        == 0) {
        return handle;
    }
    return copy;
}

// The key presses waiting in the console's input; their releases do not
// count, as nothing that reads the console acts on them.
int keypresses()
{
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD count = 0;
    if (::GetNumberOfConsoleInputEvents(input, &count) == 0 || count == 0) {
        return 0;
    }
    std::vector<INPUT_RECORD> records(count);
    if (::PeekConsoleInputW(input, records.data(), count, &count) == 0) {
        return -1;
    }
    int presses = 0;
    for (DWORD i = 0; i < count; ++i) {
        if (records[i].EventType == KEY_EVENT && records[i].Event.KeyEvent.bKeyDown != FALSE) {
            ++presses;
        }
    }
    return presses;
}

// Waits until the program reads the console for a key, or has ended. The
// runtime reads a key with the console's modes cleared, line input among
// them, and sets them back after it.
void untilwaiting(HANDLE process)
{
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    while (::GetConsoleMode(input, &mode) != 0 && (mode & ENABLE_LINE_INPUT) != 0
           && ::WaitForSingleObject(process, 1) == WAIT_TIMEOUT) {
    }
}

// Says one mode of the console's input, on or off, as the console has it.
const char* onoff(DWORD mode, DWORD flag)
{
    return (mode & flag) != 0 ? "on" : "off";
}

int fail(const char* what)
{
    std::fprintf(stderr, "inconsole: %s failed: error %lu\n", what, ::GetLastError());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: inconsole CODEPAGE|chcpCODEPAGE|conin|keysleft|keyslater|modes PROGRAM | inconsole cmd "
                     "LINE\n");
        return 2;
    }
    const std::string how = argv[1];
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (how == "conin") {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        const HANDLE input = ::CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           &inherit, OPEN_EXISTING, 0, nullptr);
        if (input == INVALID_HANDLE_VALUE) {
            return fail("opening CONIN$");
        }
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = inherited(::GetStdHandle(STD_INPUT_HANDLE));
        startup.hStdOutput = input;
        startup.hStdError = inherited(::GetStdHandle(STD_ERROR_HANDLE));
    } else if (how == "keysleft" || how == "keyslater" || how == "modes" || how == "cmd") {
        // The console as it is.
    } else if (how.rfind("chcp", 0) == 0) {
        const auto codepage = static_cast<UINT>(std::strtoul(how.c_str() + 4, nullptr, 10));
        if (::SetConsoleCP(codepage) == 0 || ::SetConsoleOutputCP(codepage) == 0) {
            return fail("SetConsoleCP");
        }
    } else if (::SetConsoleOutputCP(static_cast<UINT>(std::strtoul(how.c_str(), nullptr, 10))) == 0) {
        return fail("SetConsoleOutputCP");
    }

    const char* program = argv[2];
    std::string commandline = std::string("\"") + argv[2] + "\"";
    if (how == "cmd") {
        program = nullptr; // found on the path
        commandline = std::string("cmd /c ") + argv[2];
    }
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD found = 0;
    ::GetConsoleMode(input, &found);
    PROCESS_INFORMATION started{};
    if (::CreateProcessA(program, commandline.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)
        == 0) {
        return fail("CreateProcess");
    }
    if (how == "keyslater") {
        untilwaiting(started.hProcess);
        std::printf("\nthe program waits\n");
        std::fflush(stdout);
    }
    if (how == "modes") {
        untilwaiting(started.hProcess);
        DWORD during = 0;
        ::GetConsoleMode(input, &during);
        std::printf("\nduring the wait: line input %s, echo %s, processed input %s\n", onoff(during, ENABLE_LINE_INPUT),
                    onoff(during, ENABLE_ECHO_INPUT), onoff(during, ENABLE_PROCESSED_INPUT));
        std::fflush(stdout);
    }
    ::WaitForSingleObject(started.hProcess, INFINITE);
    if (how == "modes") {
        DWORD after = 0;
        ::GetConsoleMode(input, &after);
        if (after == found) {
            std::printf("\nafter the program: as found\n");
        } else {
            std::printf("\nafter the program: 0x%lx, found 0x%lx\n", after, found);
        }
    }
    DWORD status = 2;
    ::GetExitCodeProcess(started.hProcess, &status);
    if (how == "keyslater") {
        // Waited for, not slept for: a key typed after the program's wait
        // can reach the console late on a loaded machine. A moment more for
        // whatever was typed with it.
        for (int tenms = 0; tenms < 500 && keypresses() == 0; ++tenms) {
            ::Sleep(10);
        }
        ::Sleep(100);
    }
    if (how == "keysleft" || how == "keyslater") {
        std::printf("\nkey presses left: %d\n", keypresses());
    }
    return static_cast<int>(status);
}
