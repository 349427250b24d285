/*
 * Opens a pseudo-terminal, starts a program on its slave end and plays the person at the master
 * end. Bytes read from the master go both to received, for tests of exact output, and to the
 * emulator, for tests of what the screen shows. Nothing is read in the background: the screen
 * moves on only while a waiting method, settledscreen() or paste() reads. The emulator's answers
 * go back through the same master, so drawing can itself produce input for the program.
 */
#include "terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include <vterm.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

namespace harness {

namespace {

using steady = std::chrono::steady_clock;

// Compares field by field, since termios can hold padding bytes that a memcmp of the whole
// structure would compare too.
bool sameattributes(const termios& left, const termios& right)
{
    return left.c_iflag == right.c_iflag && left.c_oflag == right.c_oflag && left.c_cflag == right.c_cflag
        && left.c_lflag == right.c_lflag && std::memcmp(left.c_cc, right.c_cc, sizeof left.c_cc) == 0
        && ::cfgetispeed(&left) == ::cfgetispeed(&right) && ::cfgetospeed(&left) == ::cfgetospeed(&right);
}

} // namespace

// The third row is the first two merged in order, with the 0 they share kept twice. It takes 77
// columns, so it still fits one row of the 80-column screen.
const rows threelines = {"Первый список: 0 2 4 6 8 10 12 14 16 18", "Второй список: 0 15 30 45 60 75 90 105 120 135",
                         "Объединенный список: 0 0 2 4 6 8 10 12 14 15 16 18 30 45 60 75 90 105 120 135"};

// The size of every terminal made here.
constexpr int screenrows = 24;
constexpr int screencolumns = 80;

class emulator {
public:
    // Answers to the program's queries (where the cursor is, what kind of
    // terminal this is) go back on the terminal's input, as a terminal's do.
    explicit emulator(int answers) : terminal(::vterm_new(screenrows, screencolumns)), answers(answers)
    {
        ::vterm_set_utf8(terminal, 1);
        ::vterm_output_set_callback(terminal, answer, this);
        // The screen belongs to the terminal, so the destructor frees the terminal alone.
        cells = ::vterm_obtain_screen(terminal);
        ::vterm_screen_reset(cells, 1);
    }
    ~emulator() { ::vterm_free(terminal); }
    // libvterm holds this object's address for its callback, and a copy would free the same
    // terminal twice.
    emulator(const emulator&) = delete;
    emulator& operator=(const emulator&) = delete;

    void draw(const char* bytes, std::size_t size) { ::vterm_input_write(terminal, bytes, size); }

    [[nodiscard]] rows screen() const
    {
        rows shown;
        // Room for every character a cell can hold, each in up to 4 bytes.
        std::string text(static_cast<std::size_t>(screencolumns) * VTERM_MAX_CHARS_PER_CELL * 4, '\0');
        for (int row = 0; row < screenrows; ++row) {
            // Ends are exclusive: row 0 is {0, 1, 0, 80}.
            const VTermRect line{row, row + 1, 0, screencolumns};
            std::string drawn(text.data(), ::vterm_screen_get_text(cells, text.data(), text.size(), line));
            // For a row of blanks alone the search gives npos, and npos + 1 wraps to 0, which
            // erases the whole row.
            drawn.erase(drawn.find_last_not_of(' ') + 1);
            shown.push_back(drawn);
        }
        // Only the empty rows at the bottom go; an empty row above some text stays, so positions
        // still count from the top.
        while (!shown.empty() && shown.back().empty()) {
            shown.pop_back();
        }
        return shown;
    }

private:
    static void answer(const char* bytes, std::size_t size, void* self)
    {
        EXPECT_EQ(::write(static_cast<emulator*>(self)->answers, bytes, size), static_cast<ssize_t>(size));
    }

    VTerm* terminal;
    VTermScreen* cells = nullptr;
    int answers;
};

terminalrun::terminalrun(const commandline& command, const std::string& typedahead, kind how,
                         const std::function<void()>& prepare)
{
    fillstandardfds();
    winsize size{};
    size.ws_row = screenrows;
    size.ws_col = screencolumns;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        return;
    }
    display = std::make_unique<emulator>(master);
    ::tcgetattr(slave, &before);
    // Taken, like the settings in before, while no program can have changed them yet.
    opened = ::fcntl(slave, F_GETFL);
    if (!typedahead.empty()) {
        type(typedahead);
        // The terminal's driver takes typed input in, and echoes it, in a
        // moment of its own: the program starts only once it has, so that
        // the echo comes before anything the program writes.
        readuntil([this, &typedahead] { return received.find(typedahead) != std::string::npos; });
    }
    if (how == kind::jobcontrol) {
        program.emplace(asjob(command, prepare));
        return;
    }
    // Runs in the child. Both kinds leave the test's session, but only ownsession then claims the
    // terminal. The claim goes through standard input, so the slave must already be there.
    const auto setting = [how, &prepare] {
        if (how == kind::ownsession) {
            ::setsid();
            ::ioctl(STDIN_FILENO, TIOCSCTTY, 0);
        } else {
            ::setsid();
        }
        if (prepare) {
            prepare();
        }
    };
    program.emplace(spawn(command, {slave, slave, slave}, setting));
}

// Forks a holder that leads the session and starts the program itself, so the program is the
// holder's child and the holder can wait for it. The pipe carries the program's pid first, then
// raw wait statuses: for a job stopped, continued and ended, that is one pid and three statuses.
child terminalrun::asjob(const commandline& command, const std::function<void()>& prepare)
{
    std::array<int, 2> statuses{-1, -1};
    // Close-on-exec keeps the write end out of the program, which would otherwise hold the pipe
    // open after the holder is gone.
    if (::pipe2(statuses.data(), O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe: " << std::strerror(errno);
        return child(-1);
    }
    const pid_t holder = ::fork();
    if (holder == 0) {
        // As a shell: the session's leader with the terminal, which a hang-up
        // does not end before it has said how the job ended.
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        ::signal(SIGHUP, SIG_IGN);
        // Ignored signals stay ignored across exec, so SIGHUP and SIGTTOU are put back to their
        // defaults before the program starts.
        const auto job = [&prepare] {
            ::signal(SIGHUP, SIG_DFL);
            ::setpgid(0, 0);
            // In the foreground, as a shell puts a job there; from the
            // background, which SIGTTOU would stop.
            ::signal(SIGTTOU, SIG_IGN);
            ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
            ::signal(SIGTTOU, SIG_DFL);
            if (prepare) {
                prepare();
            }
        };
        child program = spawn(command, {slave, slave, slave}, job);
        // Says each change of the job's status, as a shell sees it, until
        // it ends; the test's own end kills the job.
        const pid_t pid = program.id();
        bool said = ::write(statuses[1], &pid, sizeof pid) == sizeof pid;
        int status = 0;
        // Without the two flags waitpid would return only at the job's end, and stops and
        // continues would go unreported.
        while (said && ::waitpid(pid, &status, WUNTRACED | WCONTINUED) == pid) {
            said = ::write(statuses[1], &status, sizeof status) == sizeof status;
            if (!WIFSTOPPED(status) && !WIFCONTINUED(status)) {
                break;
            }
        }
        ::_exit(0);
    }
    ::close(statuses[1]);
    return {holder, statuses[0]};
}

terminalrun::~terminalrun()
{
    // The program goes first: closing the master before it would hang up on one still running.
    program.reset();
    if (master >= 0) {
        ::close(master);
    }
    ::close(slave);
}

// Each piece goes to received and to the display together, so the two stay in step. After hangup()
// this returns at once.
void terminalrun::readuntil(const std::function<bool()>& done)
{
    if (master < 0) {
        return;
    }
    readwhile(
        master, [&] { return !done(); },
        [this](const char* data, std::size_t size) {
            received.append(data, size);
            display->draw(data, size);
        });
}

bool terminalrun::typeuntilended(std::chrono::seconds limit)
{
    type("k" + std::string(200, 'x'));
    const auto stop = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < stop) {
        type("x");
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
        if (!program->running()) {
            return true;
        }
    }
    return false;
}

// Returns the screen even when the wait failed, so that a test's comparison can print what was
// there instead.
rows terminalrun::shown(const rows& expected)
{
    readuntil([this, &expected] { return display->screen() == expected; });
    return screen();
}

rows terminalrun::settledscreen()
{
    // The test keeps the slave open, so the master reports no end when the program exits; silence
    // is the sign instead. Each read starts the 300 ms again, and the deadline limits output that
    // never pauses.
    constexpr auto quiet = std::chrono::milliseconds{300};
    const auto deadline = steady::now() + bound;
    std::array<char, 512> chunk{};
    while (master >= 0 && steady::now() < deadline && readable(master, steady::now() + quiet)) {
        const ssize_t got = ::read(master, chunk.data(), chunk.size());
        if (got <= 0) {
            break;
        }
        received.append(chunk.data(), static_cast<std::size_t>(got));
        display->draw(chunk.data(), static_cast<std::size_t>(got));
    }
    return screen();
}

rows terminalrun::screen() const
{
    return display ? display->screen() : rows();
}

// Gives everything received since the terminal was opened, which can be more than size.
std::string terminalrun::bytes(std::size_t size)
{
    readuntil([this, size] { return received.size() >= size; });
    return received;
}

std::string terminalrun::bytesuntil(const std::function<bool(const std::string&)>& done)
{
    readuntil([this, &done] { return done(received); });
    return received;
}

// A change of settings sends nothing to wait on here, so the slave is looked at every 5 ms.
bool terminalrun::echooff() const
{
    const auto deadline = steady::now() + bound;
    termios now{};
    for (;;) {
        if (::tcgetattr(slave, &now) != 0) {
            return false;
        }
        if ((now.c_lflag & ECHO) == 0) {
            return true;
        }
        if (steady::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{5});
    }
}

// The master is made non-blocking for the time of the paste, so that a full input queue cannot
// hold up the reading of output. With 1000 bytes and a piece of 400, the pieces end at 400, 800
// and 1000.
bool terminalrun::paste(const std::string& text, std::size_t piece, std::chrono::milliseconds gap)
{
    const int flags = ::fcntl(master, F_GETFL);
    ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
    const auto deadline = steady::now() + bound;
    std::array<char, 512> chunk{};
    bool written = true;
    for (std::size_t at = 0; at < text.size() && written;) {
        const std::size_t end = std::min(text.size(), at + piece);
        while (at < end && written) {
            // The wait is at most 10 ms, so the deadline and the program's end are noticed even
            // when the terminal is idle.
            pollfd either{master, POLLIN | POLLOUT, 0};
            ::poll(&either, 1, 10);
            // What the terminal shows meanwhile is drawn, so that its echo,
            // if any, never stops it from taking input.
            if ((either.revents & POLLIN) != 0) {
                const ssize_t got = ::read(master, chunk.data(), chunk.size());
                if (got > 0) {
                    received.append(chunk.data(), static_cast<std::size_t>(got));
                    display->draw(chunk.data(), static_cast<std::size_t>(got));
                }
            }
            if ((either.revents & POLLOUT) != 0) {
                const ssize_t put = ::write(master, text.data() + at, end - at);
                // A write that takes part of the piece moves at by that much; a failed one moves
                // it by nothing and is tried again.
                at += put > 0 ? static_cast<std::size_t>(put) : 0;
            }
            written = steady::now() < deadline && (!program || program->running());
        }
        std::this_thread::sleep_for(gap);
    }
    ::fcntl(master, F_SETFL, flags);
    return written;
}

std::optional<std::string> terminalrun::findrow(const std::function<bool(const std::string&)>& matches)
{
    const auto find = [this, &matches]() -> std::optional<std::string> {
        const rows now = screen();
        const auto found = std::find_if(now.begin(), now.end(), matches);
        // The row is copied out, since now ends with this call.
        return found == now.end() ? std::nullopt : std::optional<std::string>(*found);
    };
    readuntil([&find] { return find().has_value(); });
    return find();
}

bool terminalrun::shows(const std::string& ending)
{
    return findrow([&ending](const std::string& row) { return endswith(row, ending); }).has_value();
}

void terminalrun::signalforeground(int signo) const
{
    const pid_t group = ::tcgetpgrp(master);
    // A negative pid signals a whole group. Without this check, a failed lookup of -1 would become
    // a signal to process 1, and 0 would reach the test's own group.
    if (group > 0) {
        ::kill(-group, signo);
    }
}

void terminalrun::hangup()
{
    ::close(master);
    // Keeps later reads and the destructor from using a closed descriptor, whose number may since
    // belong to another file.
    master = -1;
}

void terminalrun::type(const std::string& keys) const
{
    EXPECT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

std::string terminalrun::unread()
{
    type("\n");
    // The marker's echo has not been read yet, so it can only lie beyond this size. Waiting for it
    // shows that the driver has taken the line end in.
    const std::size_t marked = received.size();
    readuntil([this, marked] { return received.size() > marked && endswith(received, "\r\n"); });
    // Reads from the slave, as the program would. With "abc" left over this gives "abc\n" and the
    // result is "abc"; with nothing left, the marker alone gives an empty string.
    std::string left = harness::readuntil(slave, [](const std::string& text) { return endswith(text, "\n"); });
    if (!left.empty()) {
        left.pop_back();
    }
    return left;
}

int terminalrun::statusflags() const
{
    return ::fcntl(slave, F_GETFL);
}

void terminalrun::changeattributes(const std::function<void(termios&)>& change)
{
    termios now{};
    ASSERT_EQ(::tcgetattr(slave, &now), 0);
    change(now);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &now), 0);
    // Read back rather than copied from now, because tcsetattr succeeds even if only some of the
    // changes were made.
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
}

termios terminalrun::attributes() const
{
    termios now{};
    EXPECT_EQ(::tcgetattr(slave, &now), 0);
    return now;
}

void terminalrun::flow(int action) const
{
    EXPECT_EQ(::tcflow(slave, action), 0);
}

// Settings that cannot be read count as changed.
bool terminalrun::attributesasbefore() const
{
    termios after{};
    return ::tcgetattr(slave, &after) == 0 && sameattributes(before, after);
}

} // namespace harness
