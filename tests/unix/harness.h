#pragma once

// Runs a program as a user would: with its output to a pipe or a file, or on
// a pseudo-terminal made here. Every wait for the program is bounded, and a
// program still running when its test ends is killed.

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

// What the program asks a terminal with a name for during the wait, bracketed
// paste, and how it ends it.
constexpr const char* pasteon = "\x1b[?2004h";
constexpr const char* pasteoff = "\x1b[?2004l";

// What a terminal shows: its rows, top to bottom, each as text in UTF-8
// without the blanks at its end, up to the last row that shows anything.
using rows = std::vector<std::string>;

// What a terminal shows of the program's output, in Cyrillic letters.
extern const rows threelines;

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

// A terminal emulator (libvterm) the size of the pseudo-terminals made here,
// which draws what a program writes to its terminal as a person would see it.
class emulator;

// The program on a terminal of its own. The test holds both ends: the master
// to type and to read what the terminal shows, the slave to look at the
// terminal's settings.
class terminalrun {
public:
    // With its own session, the terminal is the program's controlling one, as
    // after a login. With job control, a stand-in for a shell leads the
    // terminal's session and runs the program as a job, in a process group
    // of its own in the foreground; then a stop signal does stop it. On a
    // terminal not its own, the terminal is only the program's standard input
    // and output, as after setsid from a shell: the program's session has
    // none, and the test's does not reach it.
    enum class kind { ownsession, jobcontrol, notcontrolling };

    // prepare, if given, runs in the child just before the program starts.
    explicit terminalrun(const commandline& command, const std::string& typedahead = "", kind how = kind::ownsession,
                         const std::function<void()>& prepare = {});
    ~terminalrun();
    terminalrun(const terminalrun&) = delete;
    terminalrun& operator=(const terminalrun&) = delete;

    [[nodiscard]] bool started() const { return program.has_value() && !program->failedtostart(); }

    // What the screen shows once it shows expected, or when the bound passes.
    rows shown(const rows& expected);
    // What the screen shows now, of what has been read from the terminal.
    [[nodiscard]] rows screen() const;
    // What the screen shows once nothing more has come for a moment: all
    // that a program that has ended left on it, to be compared whole.
    rows settledscreen();

    // The bytes the terminal was given, once there are size of them, or
    // those that came before the bound passed.
    std::string bytes(std::size_t size);
    // The bytes the terminal was given, once done says they are complete, or
    // those that came before the bound passed.
    std::string bytesuntil(const std::function<bool(const std::string&)>& done);

    // Whether the program puts the terminal in a mode without echo before
    // the bound passes.
    [[nodiscard]] bool echooff() const;

    void type(const std::string& keys) const;

    // Types text in pieces of the size given, gap apart, as a terminal
    // delivers a large paste, drawing what the terminal shows meanwhile.
    // False if a piece could not be written before the bound passed, or
    // before the program ended.
    bool paste(const std::string& text, std::size_t piece, std::chrono::milliseconds gap);

    // Types a key every 10 ms, after a paste of more than one read, as input
    // that never stops, until the program ends or the limit passes. Whether
    // the program ended meanwhile.
    bool typeuntilended(std::chrono::seconds limit);

    // The first row of the screen that matches, once one does, or nothing
    // when the bound passes.
    std::optional<std::string> findrow(const std::function<bool(const std::string&)>& matches);
    // Whether a row of the screen ends with ending before the bound passes.
    bool shows(const std::string& ending);

    // Sends a signal to the terminal's foreground process group, as its
    // Ctrl+Z or Ctrl+C would, or a kill from another shell.
    void signalforeground(int signo) const;

    // Closes the test's end of the terminal, as when a terminal window closes.
    void hangup();

    // Once the program has ended: what of the typed input nobody read, and
    // on the screen whatever the program left there. A line end typed as a
    // marker separates both from what comes after.
    std::string unread();

    // Whether the terminal's settings are those it had before the program,
    // or those changed since.
    [[nodiscard]] bool attributesasbefore() const;
    // The terminal's settings now.
    [[nodiscard]] termios attributes() const;
    // Stops or restarts the terminal's output (TCOOFF, TCOON), as a terminal
    // that takes no more output for a while does.
    void flow(int action) const;
    // Changes the terminal's settings, as a shell does while the program is
    // stopped; from then on they are what attributesasbefore() expects.
    void changeattributes(const std::function<void(termios&)>& change);

    // The file status flags of the terminal's open file (fcntl's F_GETFL),
    // which the program shares: as they are now, and as openpty made them.
    [[nodiscard]] int statusflags() const;
    [[nodiscard]] int openedstatusflags() const { return opened; }

    std::optional<child> program;

private:
    // The program as a job of a stand-in for a shell (kind::jobcontrol).
    child asjob(const commandline& command, const std::function<void()>& prepare);

    // Reads from the terminal, and draws it, until done says so or the bound
    // passes.
    void readuntil(const std::function<bool()>& done);

    int master = -1;
    int slave = -1;
    termios before{};
    int opened = 0;
    std::string received;
    std::unique_ptr<emulator> display;
};

} // namespace harness
