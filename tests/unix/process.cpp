/*
 * Runs a program in a forked child and gathers its output and wait status. A commandline is built
 * before the fork; spawn puts the chosen descriptors on 0 to 2, execs it and returns a child. That
 * child's wait, stopped and running calls all go through change, which asks waitpid or, for a
 * program under a holder, reads statuses from a pipe. An end once seen is kept in ended, which
 * later waits, signals and the destructor go by. runpiped and byteafter combine these steps for
 * whole runs.
 */
#include "process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>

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

} // namespace

// Whether fd has something to read before the deadline.
bool readable(int fd, steady::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now());
    pollfd waiting{fd, POLLIN, 0};
    // A deadline already passed gives 0, one look without waiting; a negative timeout would make
    // poll wait for ever. An end of file or an error also counts as readable, so the read that
    // follows has to tell them apart.
    return ::poll(&waiting, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0))) > 0;
}

// Reads from fd for as long as wanted says, handing each chunk to take, until
// fd ends or the bound passes.
void readwhile(int fd, const std::function<bool()>& wanted, const std::function<void(const char*, std::size_t)>& take)
{
    // Set once for the whole loop: a program that keeps writing small chunks cannot extend it.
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

// Opens /dev/null on whichever of standard input, output and error the test
// was started without, so that no pipe or terminal made here takes their place.
void fillstandardfds()
{
    // open takes the lowest free descriptor, so going upwards puts each /dev/null exactly on fd:
    // with 0 open and 1 closed, it gets 1.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0) {
            ::open("/dev/null", O_RDWR);
        }
    }
}

// The third list is the first two merged in ascending order with duplicates kept, so 0 comes
// twice. It ends in a space without a line end.
const std::string oemlines = "\x8F\xA5\xE0\xA2\xEB\xA9 \xE1\xAF\xA8\xE1\xAE\xAA: 0 2 4 6 8 10 12 14 16 18 \n"
                             "\x82\xE2\xAE\xE0\xAE\xA9 \xE1\xAF\xA8\xE1\xAE\xAA: 0 15 30 45 60 75 90 105 120 135 \n"
                             "\x8E\xA1\xEA\xA5\xA4\xA8\xAD\xA5\xAD\xAD\xEB\xA9 \xE1\xAF\xA8\xE1\xAE\xAA: "
                             "0 0 2 4 6 8 10 12 14 15 16 18 30 45 60 75 90 105 120 135 ";

bool endswith(const std::string& text, const std::string& ending)
{
    // The size is compared first, or the subtraction would wrap round for a text shorter than
    // ending.
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string readuntil(int fd, const std::function<bool(const std::string&)>& done)
{
    std::string text;
    // done sees the whole text so far, and before the first read the empty one. The caller gets
    // the same kind of result whether done was satisfied, fd ended or the bound passed.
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

commandline::commandline(std::vector<std::string> program, const std::optional<std::vector<std::string>>& locale)
    : words(std::move(program))
{
    // The '=' is part of the match, so "TERM" finds "TERM=xterm" but not "TERMINFO=x".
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
        // Having a list at all, even an empty one, drops the caller's locale variables; the prefix
        // LANG takes LANGUAGE with it.
        if (named(variable, "TERM") || replaced(variable)
            || (locale && (variable.rfind("LC_", 0) == 0 || variable.rfind("LANG", 0) == 0))) {
            continue;
        }
        settings.push_back(variable);
    }
    // A bare "TERM" counts as given here, and the copy below skips it for want of '=', which is
    // how it ends up unset.
    if (std::none_of(given.begin(), given.end(),
                     [&](const std::string& variable) { return named(variable, "TERM"); })) {
        settings.emplace_back(terminaltype);
    }
    std::copy_if(given.begin(), given.end(), std::back_inserter(settings),
                 [](const std::string& variable) { return variable.find('=') != std::string::npos; });
    // Pointers are taken only now that words and settings are complete: a later push_back could
    // move the strings and leave them dangling. execve needs the null at the end of both arrays.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    for (std::string& setting : settings) {
        envp.push_back(setting.data());
    }
    envp.push_back(nullptr);
}

void commandline::exec() const
{
    ::execve(argv[0], argv.data(), envp.data());
}

child::child(pid_t holder, int statuses) : pid(-1), holder(holder), statuses(statuses)
{
    const auto deadline = steady::now() + bound;
    pid_t program = -1;
    // Without a process id pid stays -1, and the destructor and send then signal nothing.
    if (readable(statuses, deadline) && ::read(statuses, &program, sizeof program) == sizeof program) {
        pid = program;
    } else {
        ADD_FAILURE() << "the job's holder said no process id";
    }
}

child::~child()
{
    // After the end was seen, the process id may belong to another process, so it is not
    // signalled. Only the test's own child can be waited for here; a holder is waited for below,
    // once the kill has let it end. A moved-from child has -1 in all three fields, and nothing is
    // done for it.
    if (pid > 0 && !ended) {
        ::kill(pid, SIGKILL);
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
            // Continuations, and stops that flags do not ask for, are dropped and the wait goes on
            // to the same deadline. A stop read during wait is therefore not there for a later
            // stopped.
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

std::optional<int> child::change(std::chrono::milliseconds limit, int flags)
{
    // waitpid gives a process's end only once, so later calls are answered from here.
    if (ended) {
        return ended;
    }
    if (statuses >= 0) {
        return relayed(limit, flags);
    }
    const auto deadline = steady::now() + limit;
    for (;;) {
        int status = 0;
        // waitpid has no timeout, so it is polled every 5 ms. The deadline is checked after the
        // attempt, which gives running, with its limit of 0, one real look.
        const pid_t changed = ::waitpid(pid, &status, WNOHANG | flags);
        if (changed == pid) {
            // What is not a stop is taken for the end, so flags must not include WCONTINUED.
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

std::optional<int> child::wait(std::chrono::milliseconds limit)
{
    return change(limit, 0);
}

bool child::stopped(std::chrono::milliseconds limit)
{
    const std::optional<int> status = change(limit, WUNTRACED);
    // change also returns when the program ends, hence the check: an end gives false without
    // waiting out the limit.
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
    // A status packs the exit code with other bits, and a death by signal is no exit whatever its
    // number.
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
    const rlimit nocore{0, 0};
    ::setrlimit(RLIMIT_CORE, &nocore);
}

void limitfilesize(std::size_t limit)
{
    // Soft and hard limit are both set, and they survive the exec, as does an ignored signal.
    const rlimit small{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &small);
    // Past the limit a write fails with EFBIG instead of ending the program.
    ::signal(SIGXFSZ, SIG_IGN);
}

} // namespace

child spawn(const commandline& command, const std::array<int, 3>& fds, const std::function<void()>& prepare)
{
    // With 0 to 2 occupied, neither end of the failure pipe can land on a descriptor that the
    // child's loop replaces.
    fillstandardfds();
    // The child's errno when its exec fails; closed by a successful exec.
    std::array<int, 2> failure{-1, -1};
    if (::pipe2(failure.data(), O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe: " << std::strerror(errno);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ordinarychild();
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
        // Runs after the descriptors are in place, so it can replace standard input. Whatever it
        // opens itself it must also close, or the program inherits it.
        if (prepare) {
            prepare();
        }
        command.exec();
        // Saved before the write, which could change errno.
        const int reason = errno;
        [[maybe_unused]] const ssize_t said = ::write(saying, &reason, sizeof reason);
        ::_exit(127);
    }
    ::close(failure[1]);
    child started(pid);
    int reason = 0;
    // Blocks until the exec closes the child's end, giving 0 bytes, or an errno arrives. The
    // test's own writing end had to be closed first, or a successful start would never show as an
    // end of file.
    if (::read(failure[0], &reason, sizeof reason) == static_cast<ssize_t>(sizeof reason)) {
        ADD_FAILURE() << "the program could not be started: " << std::strerror(reason);
        started.startfailed();
    }
    ::close(failure[0]);
    return started;
}

lateinput byteafter(const commandline& command, std::chrono::milliseconds later, bool nonblocking)
{
    std::array<int, 2> in{-1, -1};
    if (::pipe(in.data()) != 0) {
        ADD_FAILURE() << "no pipe: " << std::strerror(errno);
        return {false, std::nullopt};
    }
    // The flag belongs to the open pipe end, not to the descriptor number, so it reaches the
    // program through dup2.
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
    // The writing end is closed only after this, so the program meets the byte and not an end of
    // file.
    const std::optional<int> status = program.wait(bound);
    ::close(in[1]);
    return {waited, status};
}

runresult runpiped(const commandline& command, keyboardless input, destination output, std::size_t limit)
{
    // Keeps the pipes made here above 2, where spawn's dup2 loop cannot overwrite one before its
    // turn.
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
        if (output == destination::brokenpipe) {
            ::close(out[0]);
            // Makes the reading below skip this end.
            out[0] = -1;
        }
        break;
    case destination::devfull:
        out[1] = ::open("/dev/full", O_WRONLY);
        break;
    // out[1] stays -1, which spawn takes as a descriptor to close.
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
    // The test must give up its copies of the writing ends, or the reads below would not see an
    // end of file when the program ends.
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
    const auto toend = [](const std::string&) { return false; };
    if (out[0] >= 0) {
        result.output = readuntil(out[0], toend);
        ::close(out[0]);
    }
    result.errors = readuntil(err[0], toend);
    ::close(err[0]);
    result.status = program.wait(bound);
    // Read only after the program's end, and opened anew by name so that reading starts at the
    // first byte.
    if (output == destination::smallfile) {
        const int written = ::open(smallfile, O_RDONLY);
        result.output = readuntil(written, toend);
        ::close(written);
        ::unlink(smallfile);
    }
    return result;
}

} // namespace harness
