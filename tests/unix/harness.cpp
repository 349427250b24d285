/*
 * Runs a program under test as a child process, over pipes or on a pseudo-terminal, and shows a
 * test its output, its screen and how it ended. A commandline holds the words and the environment;
 * spawn forks, execs it and returns a child, which waits for the process and kills it if it still
 * runs on destruction. runpiped and byteafter do a whole run over pipes. terminalrun keeps a
 * terminal open, and what it reads goes both into the raw bytes received and into an emulator that
 * draws the screen. Reading stops at a deadline, so a silent program cannot hang a test.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <vterm.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>

namespace harness {

namespace {

using steady = std::chrono::steady_clock;

// Whether fd has something to read before the deadline.
bool readable(int fd, steady::time_point deadline)
{
    // poll takes a negative timeout as "wait for ever", so a deadline already passed, say by 5 ms,
    // is raised from -5 to 0 and checks once without waiting.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now());
    pollfd waiting{fd, POLLIN, 0};
    return ::poll(&waiting, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0))) > 0;
}

// Reads from fd for as long as wanted says, handing each chunk to take, until
// fd ends or the bound passes.
void readwhile(int fd, const std::function<bool()>& wanted, const std::function<void(const char*, std::size_t)>& take)
{
    // Set once for the whole loop: a program that keeps trickling bytes does not push the deadline
    // back.
    const auto deadline = steady::now() + bound;
    std::array<char, 512> chunk{};
    while (wanted() && readable(fd, deadline)) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got <= 0) {
            return;
        }
        take(chunk.data(), static_cast<std::size_t>(got));
    }
}

bool sameattributes(const termios& left, const termios& right)
{
    // Compared field by field, since a memcmp of the whole structure would also compare padding
    // bytes.
    return left.c_iflag == right.c_iflag && left.c_oflag == right.c_oflag && left.c_cflag == right.c_cflag
        && left.c_lflag == right.c_lflag && std::memcmp(left.c_cc, right.c_cc, sizeof left.c_cc) == 0
        && ::cfgetispeed(&left) == ::cfgetispeed(&right) && ::cfgetospeed(&left) == ::cfgetospeed(&right);
}

// Opens /dev/null on whichever of standard input, output and error the test
// was started without, so that no pipe or terminal made here takes their place.
void fillstandardfds()
{
    // open gives the lowest free descriptor, so going upwards each gap is filled by its own
    // number: with 1 and 2 closed, the first open returns 1 and the next 2.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0) {
            ::open("/dev/null", O_RDWR);
        }
    }
}

} // namespace

// The third line merges the first two, ten numbers each, so the 0 they share stands there twice.
// It ends in a space with no newline.
const std::string oemlines = "\x8F\xA5\xE0\xA2\xEB\xA9 \xE1\xAF\xA8\xE1\xAE\xAA: 0 2 4 6 8 10 12 14 16 18 \n"
                             "\x82\xE2\xAE\xE0\xAE\xA9 \xE1\xAF\xA8\xE1\xAE\xAA: 0 15 30 45 60 75 90 105 120 135 \n"
                             "\x8E\xA1\xEA\xA5\xA4\xA8\xAD\xA5\xAD\xAD\xEB\xA9 \xE1\xAF\xA8\xE1\xAE\xAA: "
                             "0 0 2 4 6 8 10 12 14 15 16 18 30 45 60 75 90 105 120 135 ";

// The same lines as emulator::screen gives them: in UTF-8, with the space at the end of each row
// cut off. The longest takes 77 columns, so it does not wrap on a screen of 80.
const rows threelines = {"Первый список: 0 2 4 6 8 10 12 14 16 18", "Второй список: 0 15 30 45 60 75 90 105 120 135",
                         "Объединенный список: 0 0 2 4 6 8 10 12 14 15 16 18 30 45 60 75 90 105 120 135"};

bool endswith(const std::string& text, const std::string& ending)
{
    // The size is checked first: with a text shorter than the ending the subtraction would wrap
    // round and compare would throw.
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// done sees all the text so far, before each read. A chunk can bring up to 512 bytes, so the
// result may go on past what done looked for; when the bound passes, it is simply what had come by
// then.
std::string readuntil(int fd, const std::function<bool(const std::string&)>& done)
{
    std::string text;
    readwhile(
        fd, [&] { return !done(text); }, [&](const char* data, std::size_t size) { text.append(data, size); });
    return text;
}

std::string crlf(const std::string& lines)
{
    std::string result;
    for (const char c : lines) {
        if (c == '\n') {
            result += '\r';
        }
        result += c;
    }
    return result;
}

// Starts from the test's own environment and takes out TERM, the variables that locale names and,
// if locale is given at all, even empty, the LC_ and LANG ones. Then the given settings go in. An
// entry without '=' only unsets its variable: {"LC_ALL=C", "FOO"} sets the first and removes FOO.
commandline::commandline(std::vector<std::string> program, const std::optional<std::vector<std::string>>& locale)
    : words(std::move(program))
{
    // The '=' is part of the comparison, so that "TERM" matches "TERM=xterm" but not
    // "TERMINFO=/x".
    const auto named = [](const std::string& variable, const std::string& name) {
        return variable == name || variable.rfind(name + "=", 0) == 0;
    };
    const std::vector<std::string> given = locale.value_or(std::vector<std::string>{});
    const auto replaced = [&given, &named](const std::string& variable) {
        return std::any_of(given.begin(), given.end(), [&](const std::string& setting) {
            return named(variable, setting.substr(0, setting.find('=')));
        });
    };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        // The prefix LANG takes LANGUAGE out as well.
        if (named(variable, "TERM") || replaced(variable)
            || (locale && (variable.rfind("LC_", 0) == 0 || variable.rfind("LANG", 0) == 0))) {
            continue;
        }
        settings.push_back(variable);
    }
    // A bare "TERM" among the given entries counts as naming it, so the program then runs with no
    // TERM at all.
    if (std::none_of(given.begin(), given.end(),
                     [&](const std::string& variable) { return named(variable, "TERM"); })) {
        settings.emplace_back(terminaltype);
    }
    std::copy_if(given.begin(), given.end(), std::back_inserter(settings),
                 [](const std::string& variable) { return variable.find('=') != std::string::npos; });
    // The pointers are taken only now that both vectors have stopped growing: a later push_back
    // could move the strings and leave argv and envp dangling.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    for (std::string& setting : settings) {
        envp.push_back(setting.data());
    }
    envp.push_back(nullptr);
}

// Returns only when the exec failed, with errno telling why. execve does not search PATH, so the
// first word has to be a path.
void commandline::exec() const
{
    ::execve(argv[0], argv.data(), envp.data());
}

// For a job started by terminalrun::asjob: the holder is the job's parent, and statuses is the
// pipe it reports through. The first message is the process id, and wait statuses follow. If no id
// comes, pid stays -1 and nothing is signalled.
child::child(pid_t holder, int statuses) : pid(-1), holder(holder), statuses(statuses)
{
    const auto deadline = steady::now() + bound;
    pid_t program = -1;
    if (readable(statuses, deadline) && ::read(statuses, &program, sizeof program) == sizeof program) {
        pid = program;
    } else {
        ADD_FAILURE() << "the job's holder said no process id";
    }
}

child::~child()
{
    // The check on pid matters, as kill with -1 would signal every process the user may signal.
    // After the end has been collected the number may belong to another process, so it is not used
    // again.
    if (pid > 0 && !ended) {
        ::kill(pid, SIGKILL);
        // With a holder the program is not this process's child, so only the holder can collect
        // it. The kill makes the holder report the end and exit, which the next wait relies on.
        if (holder < 0) {
            ::waitpid(pid, nullptr, 0);
        }
    }
    if (holder > 0) {
        ::waitpid(holder, nullptr, 0);
    }
    if (statuses >= 0) {
        ::close(statuses);
    }
}

// Does the work of waitpid from the statuses the holder sends. For a job that stopped, went on and
// exited, a call without WUNTRACED drops the first two statuses and returns the third; with it,
// the stop is returned first. Nothing is returned at the limit or when the holder's pipe ends.
std::optional<int> child::relayed(std::chrono::milliseconds limit, int flags)
{
    const auto deadline = steady::now() + limit;
    for (;;) {
        while (!changes.empty()) {
            const int status = changes.front();
            changes.erase(changes.begin());
            if (!WIFSTOPPED(status) && !WIFCONTINUED(status)) {
                ended = status;
                return status;
            }
            if (WIFSTOPPED(status) && (flags & WUNTRACED) != 0) {
                return status;
            }
        }
        int status = 0;
        if (!readable(statuses, deadline) || ::read(statuses, &status, sizeof status) != sizeof status) {
            return std::nullopt;
        }
        changes.push_back(status);
    }
}

// An end is remembered, because waitpid reports it only once and later calls must give the same
// answer. A direct child is polled every 5 ms; a limit of zero still checks once.
std::optional<int> child::change(std::chrono::milliseconds limit, int flags)
{
    if (ended) {
        return ended;
    }
    if (statuses >= 0) {
        return relayed(limit, flags);
    }
    const auto deadline = steady::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t changed = ::waitpid(pid, &status, WNOHANG | flags);
        if (changed == pid) {
            if (!WIFSTOPPED(status)) {
                ended = status;
            }
            return status;
        }
        if (changed < 0 || steady::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{5});
    }
}

// Without WUNTRACED a stop does not count, so an empty result means no end was seen within the
// limit.
std::optional<int> child::wait(std::chrono::milliseconds limit)
{
    return change(limit, 0);
}

bool child::stopped(std::chrono::milliseconds limit)
{
    const std::optional<int> status = change(limit, WUNTRACED);
    // False also when the program ended instead of stopping; that end is kept for a later wait.
    return status && WIFSTOPPED(*status);
}

void child::send(int signo) const
{
    if (pid > 0 && !ended) {
        ::kill(pid, signo);
    }
}

bool exitedwith(const std::optional<int>& status, int code)
{
    // A program ended by a signal has no exit code and gives false here, as does one whose end was
    // not seen.
    return status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

bool killedby(const std::optional<int>& status, int signo)
{
    return status.has_value() && WIFSIGNALED(*status) && WTERMSIG(*status) == signo;
}

namespace {

// What every program started here gets, whatever the test was started with.
void ordinarychild()
{
    ::signal(SIGPIPE, SIG_DFL);
    // A program ended by a signal leaves no core file behind; the limit stays in force through the
    // exec.
    const rlimit nocore{0, 0};
    ::setrlimit(RLIMIT_CORE, &nocore);
}

// Meant for the child between fork and exec, since it would bind the whole test process otherwise.
// With a limit of 100, a write of 150 bytes stores 100 and the next one fails.
void limitfilesize(std::size_t limit)
{
    const rlimit small{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &small);
    // Past the limit a write fails with EFBIG instead of ending the program.
    ::signal(SIGXFSZ, SIG_IGN);
}

} // namespace

// fds gives the program's standard input, output and error in that order, and a negative one
// leaves that descriptor closed. The call returns once the exec has succeeded or failed, so the
// caller knows that the program itself is running.
child spawn(const commandline& command, const std::array<int, 3>& fds, const std::function<void()>& prepare)
{
    // Without this, the pipe below could get a number from 0 to 2 and be overwritten by the
    // child's dup2.
    fillstandardfds();
    // The child's errno when its exec fails; closed by a successful exec.
    std::array<int, 2> failure{-1, -1};
    if (::pipe2(failure.data(), O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe: " << std::strerror(errno);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ordinarychild();
        // The sources have to lie above 2: a lower one could already have been replaced in an
        // earlier turn.
        for (int target = 0; target < 3; ++target) {
            const int source = fds[static_cast<std::size_t>(target)];
            if (source < 0) {
                ::close(target);
            } else {
                ::dup2(source, target);
            }
        }
        // Nothing else stays open in the program, nor in what it starts
        // (Wine's server lives on): its output ends when it does. The way to
        // say a failed exec, descriptor 3, closes with the exec.
        constexpr int saying = 3;
        ::dup2(failure[1], saying);
        ::fcntl(saying, F_SETFD, FD_CLOEXEC);
        ::closefrom(saying + 1);
        // Runs after the descriptors are in place, so prepare reaches the terminal or pipes
        // through 0 to 2; the descriptors the test itself had open above 3 are closed by now.
        if (prepare) {
            prepare();
        }
        command.exec();
        // Saved at once, before another call can change errno.
        const int reason = errno;
        [[maybe_unused]] const ssize_t said = ::write(saying, &reason, sizeof reason);
        ::_exit(127);
    }
    ::close(failure[1]);
    child started(pid);
    int reason = 0;
    // Waits until the writing end is closed everywhere: a successful exec closes the child's and
    // the read gives 0 bytes, while a failed one sends errno first. The parent's own copy has to
    // be closed before this, or the read would never end.
    if (::read(failure[0], &reason, sizeof reason) == static_cast<ssize_t>(sizeof reason)) {
        ADD_FAILURE() << "the program could not be started: " << std::strerror(reason);
        started.startfailed();
    }
    ::close(failure[0]);
    return started;
}

// Tells whether the program was still running after the given time with no input, and how it ended
// once a byte came.
lateinput byteafter(const commandline& command, std::chrono::milliseconds later, bool nonblocking)
{
    std::array<int, 2> in{-1, -1};
    if (::pipe(in.data()) != 0) {
        ADD_FAILURE() << "no pipe: " << std::strerror(errno);
        return {false, std::nullopt};
    }
    // The flag belongs to the open pipe end, not to the descriptor number, so the program finds it
    // set on its standard input.
    if (nonblocking) {
        ::fcntl(in[0], F_SETFL, O_NONBLOCK);
    }
    const int null = ::open("/dev/null", O_WRONLY);
    child program = spawn(command, {in[0], null, null});
    ::close(in[0]);
    ::close(null);
    std::this_thread::sleep_for(later);
    // Checked before the write, which would end the test by SIGPIPE.
    const bool waited = program.running();
    if (waited) {
        EXPECT_EQ(::write(in[1], "k", 1), 1);
    }
    // The writing end stays open during the wait, so that it is the byte and not an end of input
    // that the program reacts to.
    const std::optional<int> status = program.wait(bound);
    ::close(in[1]);
    return {waited, status};
}

runresult runpiped(const commandline& command, keyboardless input, destination output, std::size_t limit)
{
    // Done here as well as in spawn, because these pipes are made before spawn is called.
    fillstandardfds();
    std::array<int, 2> out{-1, -1};
    std::array<int, 2> in{-1, -1};
    std::array<int, 2> err{-1, -1};
    if (::pipe(in.data()) != 0 || ::pipe(err.data()) != 0) {
        ADD_FAILURE() << "no pipe: " << std::strerror(errno);
        return {};
    }
    char smallfile[] = "/tmp/sumlists-output-XXXXXX";
    switch (output) {
    case destination::pipe:
    case destination::brokenpipe:
        if (::pipe(out.data()) != 0) {
            ADD_FAILURE() << "no pipe: " << std::strerror(errno);
            return {};
        }
        // With the reading end gone before the start, the program's first write already meets a
        // broken pipe. The -1 makes the reading further down skip this output.
        if (output == destination::brokenpipe) {
            ::close(out[0]);
            out[0] = -1;
        }
        break;
    case destination::devfull:
        out[1] = ::open("/dev/full", O_WRONLY);
        break;
    // out[1] stays -1, which makes spawn close the program's standard output.
    case destination::closed:
        break;
    case destination::smallfile:
        out[1] = ::mkstemp(smallfile);
        break;
    }

    const int null = ::open("/dev/null", O_RDONLY);
    const int stdinfd = input == keyboardless::devnull ? null : input == keyboardless::onebyte ? in[0] : -1;
    child program =
        spawn(command, {stdinfd, out[1], err[1]},
              output == destination::smallfile ? std::function<void()>([limit] { limitfilesize(limit); }) : nullptr);
    // The test's copies of the writing ends must go, or the reads below would not see the end of
    // the output when the program exits.
    for (const int fd : {null, in[0], out[1], err[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    if (input == keyboardless::onebyte) {
        EXPECT_EQ(::write(in[1], "k", 1), 1);
    }
    ::close(in[1]);

    runresult result;
    // Never satisfied, so the reading goes on to the end of the output or to the bound.
    const auto toend = [](const std::string&) { return false; };
    // Read before the wait: a program blocked on a full pipe would not end until someone reads.
    if (out[0] >= 0) {
        result.output = readuntil(out[0], toend);
        ::close(out[0]);
    }
    result.errors = readuntil(err[0], toend);
    ::close(err[0]);
    result.status = program.wait(bound);
    // Read only after the wait, when the file has its final content, and through a new descriptor,
    // which starts at the file's beginning.
    if (output == destination::smallfile) {
        const int written = ::open(smallfile, O_RDONLY);
        result.output = readuntil(written, toend);
        ::close(written);
        ::unlink(smallfile);
    }
    return result;
}

// The size of every terminal made here.
constexpr int screenrows = 24;
constexpr int screencolumns = 80;

// A terminal screen kept in memory by libvterm: draw feeds it the program's bytes, and screen
// reads back what a user would see.
class emulator {
public:
    // Answers to the program's queries (where the cursor is, what kind of
    // terminal this is) go back on the terminal's input, as a terminal's do.
    explicit emulator(int answers) : terminal(::vterm_new(screenrows, screencolumns)), answers(answers)
    {
        ::vterm_set_utf8(terminal, 1);
        ::vterm_output_set_callback(terminal, answer, this);
        cells = ::vterm_obtain_screen(terminal);
        ::vterm_screen_reset(cells, 1);
    }
    ~emulator() { ::vterm_free(terminal); }
    // libvterm keeps this object's address for the callback, and the destructor frees the
    // terminal, so a copy would free it a second time.
    emulator(const emulator&) = delete;
    emulator& operator=(const emulator&) = delete;

    void draw(const char* bytes, std::size_t size) { ::vterm_input_write(terminal, bytes, size); }

    [[nodiscard]] rows screen() const
    {
        rows shown;
        // Room for every character a cell can hold, each in up to 4 bytes.
        std::string text(static_cast<std::size_t>(screencolumns) * VTERM_MAX_CHARS_PER_CELL * 4, '\0');
        for (int row = 0; row < screenrows; ++row) {
            // The rectangle is start row, end row, start column, end column, with the ends
            // excluded: one full row.
            const VTermRect line{row, row + 1, 0, screencolumns};
            std::string drawn(text.data(), ::vterm_screen_get_text(cells, text.data(), text.size(), line));
            // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole row is
            // erased.
            drawn.erase(drawn.find_last_not_of(' ') + 1);
            shown.push_back(drawn);
        }
        // Only the empty rows at the bottom go; one between two texts stays, so that a row's index
        // is its place on the screen.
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
    // Belongs to terminal and is freed with it.
    VTermScreen* cells = nullptr;
    // The terminal's master side, borrowed from terminalrun, which closes it.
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
    // The attributes and status flags are taken before the program starts, as the state to compare
    // with after it.
    display = std::make_unique<emulator>(master);
    ::tcgetattr(slave, &before);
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
    // Runs in the child, with the terminal already on standard input. setsid comes first because
    // only a session leader without a terminal can take one; for ownsession the ioctl then does
    // so, and otherwise the program has no controlling terminal.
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

// Puts a holder process between the test and the program, in the part of a shell. Only a parent
// can collect a process's statuses, so the holder waits for the job and passes on what it learns
// through a pipe, which the returned child reads.
child terminalrun::asjob(const commandline& command, const std::function<void()>& prepare)
{
    std::array<int, 2> statuses{-1, -1};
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
        // Lives in the holder, which leaves by _exit, so this object's destructor, which would
        // kill the job, does not run.
        child program = spawn(command, {slave, slave, slave}, job);
        // Says each change of the job's status, as a shell sees it, until
        // it ends; the test's own end kills the job.
        const pid_t pid = program.id();
        // The process id goes first, as child's constructor expects; from then on the pipe carries
        // only statuses.
        bool said = ::write(statuses[1], &pid, sizeof pid) == sizeof pid;
        int status = 0;
        while (said && ::waitpid(pid, &status, WUNTRACED | WCONTINUED) == pid) {
            said = ::write(statuses[1], &status, sizeof status) == sizeof status;
            if (!WIFSTOPPED(status) && !WIFCONTINUED(status)) {
                break;
            }
        }
        ::_exit(0);
    }
    ::close(statuses[1]);
    // With the writing end closed on this side, the reading ends when the holder exits.
    return {holder, statuses[0]};
}

terminalrun::~terminalrun()
{
    // The program goes first, while its terminal still exists; closing the master before that
    // would hang up on it.
    program.reset();
    if (master >= 0) {
        ::close(master);
    }
    ::close(slave);
}

void terminalrun::readuntil(const std::function<bool()>& done)
{
    // After a hangup, or if no terminal could be opened, there is nothing to read.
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

// Keeps keys arriving while the program is ending: a burst first, then one more every 10 ms until
// it has ended or the limit passes.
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

// Returns the screen even if it never became the expected one, so that the test's comparison can
// show the difference.
rows terminalrun::shown(const rows& expected)
{
    readuntil([this, &expected] { return display->screen() == expected; });
    return screen();
}

// For a screen whose final content is not known beforehand: it counts as settled after 300 ms
// without output. Each chunk starts that time again, but the bound limits the whole.
rows terminalrun::settledscreen()
{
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

// Gives everything received since the start, typed echo included, which may be more than size.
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

// Polls the terminal's attributes until the program has turned echo off; false means that it did
// not within the bound.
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

// Writes text in pieces with a pause after each: 10 bytes in pieces of 4 end at 4, 8 and 10. piece
// must be at least 1, or the position would never move. The master is made non-blocking meanwhile,
// so that a full input queue cannot hang the test.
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
                // A write may take only part of the piece, or fail because the queue is full; the
                // position then moves by what was taken, or not at all.
                at += put > 0 ? static_cast<std::size_t>(put) : 0;
            }
            // Gives up when the bound passes or the program has ended, even if the last byte went
            // out in this same round.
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
        // The row is copied out, since now ends with the call.
        return found == now.end() ? std::nullopt : std::optional<std::string>(*found);
    };
    readuntil([&find] { return find().has_value(); });
    return find();
}

// Rows come without their trailing spaces, so an ending that itself ends in a space is not found.
bool terminalrun::shows(const std::string& ending)
{
    return findrow([&ending](const std::string& row) { return endswith(row, ending); }).has_value();
}

void terminalrun::signalforeground(int signo) const
{
    const pid_t group = ::tcgetpgrp(master);
    // A group of 0 would make kill signal the test's own process group.
    if (group > 0) {
        ::kill(-group, signo);
    }
}

void terminalrun::hangup()
{
    ::close(master);
    // Makes readuntil return at once and keeps the destructor from closing the descriptor again.
    master = -1;
}

void terminalrun::type(const std::string& keys) const
{
    EXPECT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

// Gives the input the program left unread in the terminal. In line mode such input can be read
// only once its line is complete, so a newline is typed to finish it and taken off again: with
// "ab" left over, "ab\n" is read and "ab" returned. The terminal has to be in line mode with echo
// on.
std::string terminalrun::unread()
{
    type("\n");
    // Only an echo that arrives after this point counts, not a line end received earlier.
    const std::size_t marked = received.size();
    readuntil([this, marked] { return received.size() > marked && endswith(received, "\r\n"); });
    std::string left = harness::readuntil(slave, [](const std::string& text) { return endswith(text, "\n"); });
    if (!left.empty()) {
        left.pop_back();
    }
    return left;
}

int terminalrun::statusflags() const
{
    // The program's standard descriptors are duplicates of this one and share its flags, so a
    // change it left behind, such as O_NONBLOCK, shows here.
    return ::fcntl(slave, F_GETFL);
}

void terminalrun::changeattributes(const std::function<void(termios&)>& change)
{
    termios now{};
    ASSERT_EQ(::tcgetattr(slave, &now), 0);
    change(now);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &now), 0);
    // Read back, as tcsetattr succeeds even if only some of the changes were made;
    // attributesasbefore then compares with what is really in force.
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

bool terminalrun::attributesasbefore() const
{
    termios after{};
    return ::tcgetattr(slave, &after) == 0 && sameattributes(before, after);
}

} // namespace harness
