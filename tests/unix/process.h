#pragma once

// Runs a program as a user would, with its output to a pipe or a file: its
// command line, its start, and the waits for it. Every wait for the program
// is bounded, and a program still running when its test ends is killed.

#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace harness {

// A parameterised test's name: its case's name.
constexpr auto casename = [](const auto& info) { return std::string(info.param.name); };

// How long a test waits for the program before it gives up on it.
constexpr std::chrono::seconds bound{20};

// The program's bytes when its output is not a terminal, in code page 866.
extern const std::string oemlines;

// What a terminal shows when lines are written to it: its driver turns each
// line end into CR LF. The same form as Windows writes to a redirected stream.
std::string crlf(const std::string& lines);

bool endswith(const std::string& text, const std::string& ending);

// Reads from fd until it ends, until done says the text is complete, or until
// the bound passes.
std::string readuntil(int fd, const std::function<bool(const std::string&)>& done);

// The terminal type every program started here has, whatever the test was
// started from, unless its variables say otherwise: one that the emulator
// here, libvterm, answers to.
constexpr const char* terminaltype = "TERM=xterm";

// A program with its arguments and environment, made before fork so that the
// child has only to exec. The environment is the caller's, but for TERM,
// which is terminaltype. Locale variables, if given ("LC_ALL=C.UTF-8"),
// replace all of the caller's; an empty list leaves none. Other variables
// given ("TERM=dumb") replace the caller's of the same name; one named alone
// ("TERM") is left unset.
class commandline {
public:
    explicit commandline(std::vector<std::string> program,
                         const std::optional<std::vector<std::string>>& locale = std::nullopt);
    // argv and envp point into words and settings: no copies.
    commandline(const commandline&) = delete;
    commandline& operator=(const commandline&) = delete;
    // Returns only when the program cannot be started, with errno set.
    void exec() const;

private:
    std::vector<std::string> words;
    std::vector<std::string> settings;
    std::vector<char*> argv;
    std::vector<char*> envp;
};

// A child process, killed if it is still running when this ends.
class child {
public:
    explicit child(pid_t pid) : pid(pid) {}
    // A program that is not the test's own child but its holder's, which
    // writes each change of the program's wait status to the pipe statuses
    // (the program's process id first), and ends with it.
    child(pid_t holder, int statuses);
    child(child&& other) noexcept
        : pid(std::exchange(other.pid, -1)), ended(other.ended), unstarted(other.unstarted),
          holder(std::exchange(other.holder, -1)), statuses(std::exchange(other.statuses, -1)),
          changes(std::move(other.changes))
    {
    }
    ~child();
    child(const child&) = delete;
    child& operator=(const child&) = delete;
    child& operator=(child&&) = delete;

    // The wait status once the child has ended, or nothing if it is still
    // running when the limit passes.
    std::optional<int> wait(std::chrono::milliseconds limit);
    bool running() { return !wait(std::chrono::milliseconds{0}).has_value(); }

    // Whether the child is stopped by a signal before the limit passes.
    bool stopped(std::chrono::milliseconds limit);

    void send(int signo) const;

    [[nodiscard]] pid_t id() const { return pid; }

    // Whether the program could not be started (its exec failed), which
    // spawn has said as a test failure.
    [[nodiscard]] bool failedtostart() const { return unstarted; }
    void startfailed() { unstarted = true; }

private:
    // Waits up to limit for what waitpid reports with flags: the status, or
    // nothing. Once the child has ended, its status.
    std::optional<int> change(std::chrono::milliseconds limit, int flags);

    // The same from the holder's pipe.
    std::optional<int> relayed(std::chrono::milliseconds limit, int flags);

    pid_t pid;
    std::optional<int> ended;
    bool unstarted = false;
    pid_t holder = -1;
    int statuses = -1;
    // Status changes read from the holder, not yet reported.
    std::vector<int> changes;
};

bool exitedwith(const std::optional<int>& status, int code);
bool killedby(const std::optional<int>& status, int signo);

// Starts the program with fds as its standard input, output and error; -1
// leaves one closed. SIGPIPE has its default action, as from a shell, and a
// signal that dumps core leaves none. prepare, if given, runs in the child
// just before the program starts. A program that cannot be started is a test
// failure at once, with the system's reason.
child spawn(const commandline& command, const std::array<int, 3>& fds, const std::function<void()>& prepare = {});

// How a program on a pipe given a byte late did: whether it still waited
// when the byte came, and how it ended.
struct lateinput {
    bool waited;
    std::optional<int> status;
};

// Starts the program with standard input a pipe that has nothing in it yet,
// non-blocking if asked, and standard output and error /dev/null; writes a
// byte later, if the program still runs then, and waits for its end.
lateinput byteafter(const commandline& command, std::chrono::milliseconds later, bool nonblocking = false);

// Standard input for a program without a keyboard.
enum class keyboardless { devnull, onebyte, closed };

// Where standard output goes when it is not a terminal.
enum class destination {
    pipe,
    devfull,    // every write fails: no space left
    closed,     // no descriptor at all
    brokenpipe, // a pipe that nobody reads
    smallfile,  // a file that may grow to a size limit, no further
};
// The size limit of a small file, unless a run gives its own.
constexpr std::size_t smallfilesize = 50;

struct runresult {
    std::string output; // from a pipe or a small file
    std::string errors; // standard error
    std::optional<int> status;
};

// Runs the program without a terminal until it ends; limit is a small file's
// size.
runresult runpiped(const commandline& command, keyboardless input, destination output = destination::pipe,
                   std::size_t limit = smallfilesize);

// Whether fd has something to read before the deadline.
bool readable(int fd, std::chrono::steady_clock::time_point deadline);

// Reads from fd for as long as wanted says, handing each chunk to take, until
// fd ends or the bound passes.
void readwhile(int fd, const std::function<bool()>& wanted, const std::function<void(const char*, std::size_t)>& take);

// Opens /dev/null on whichever of standard input, output and error the test
// was started without, so that no pipe or terminal made here takes their place.
void fillstandardfds();

} // namespace harness
