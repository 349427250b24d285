// Runs the program as a user would: with its output to a pipe, and on a
// pseudo-terminal made here. Every wait for the program is bounded.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

// How long a test waits for the program before it gives up on it.
constexpr auto bound = 10s;

const std::string oemlines = "\x8F\xA5\xE0\xA2\xEB\xA9 \xE1\xAF\xA8\xE1\xAE\xAA: 0 2 4 6 8 10 12 14 16 18 \n"
                             "\x82\xE2\xAE\xE0\xAE\xA9 \xE1\xAF\xA8\xE1\xAE\xAA: 0 15 30 45 60 75 90 105 120 135 \n"
                             "\x8E\xA1\xEA\xA5\xA4\xA8\xAD\xA5\xAD\xAD\xEB\xA9 \xE1\xAF\xA8\xE1\xAE\xAA: "
                             "0 0 2 4 6 8 10 12 14 15 16 18 30 45 60 75 90 105 120 135 ";

// What a terminal receives: its driver turns each line end into CR LF.
std::string onterminal(const std::string& lines)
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

const std::string utf8lines =
    onterminal("Первый список: 0 2 4 6 8 10 12 14 16 18 \n"
               "Второй список: 0 15 30 45 60 75 90 105 120 135 \n"
               "Объединенный список: 0 0 2 4 6 8 10 12 14 15 16 18 30 45 60 75 90 105 120 135 ");

// The program's arguments and environment, made before fork so that the child
// only has to exec.
struct commandline {
    explicit commandline(const std::vector<std::string>& extra, const std::string& locale = "")
    {
        words.emplace_back(SUMLISTS);
        words.insert(words.end(), extra.begin(), extra.end());
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string variable = *entry;
            if (!locale.empty() && (variable.rfind("LC_", 0) == 0 || variable.rfind("LANG", 0) == 0)) {
                continue;
            }
            settings.push_back(variable);
        }
        if (!locale.empty()) {
            settings.push_back("LC_ALL=" + locale);
        }
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        for (std::string& setting : settings) {
            envp.push_back(setting.data());
        }
        envp.push_back(nullptr);
    }

    [[noreturn]] void exec() const
    {
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }

    std::vector<std::string> words;
    std::vector<std::string> settings;
    std::vector<char*> argv;
    std::vector<char*> envp;
};

// A child process that the test ends if it is still running when the test does.
class child {
public:
    explicit child(pid_t pid) : pid(pid) {}
    ~child()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    child(const child&) = delete;
    child& operator=(const child&) = delete;

    // The wait status once the child has ended, or nothing if it is still
    // running when the limit passes.
    std::optional<int> wait(steady::duration limit)
    {
        const auto deadline = steady::now() + limit;
        for (;;) {
            int status = 0;
            const pid_t ended = ::waitpid(pid, &status, WNOHANG);
            if (ended == pid) {
                pid = -1;
                return status;
            }
            if (ended < 0 || steady::now() >= deadline) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(5ms);
        }
    }

    bool running() { return !wait(0s).has_value(); }

private:
    pid_t pid;
};

// Whether fd has something to read before the deadline.
bool readable(int fd, steady::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now());
    pollfd waiting{fd, POLLIN, 0};
    return ::poll(&waiting, 1, static_cast<int>(std::max<long long>(left.count(), 0))) > 0;
}

// Reads from fd until it ends, until done says the text is complete, or until
// the bound passes.
template <typename predicate>
std::string readuntil(int fd, predicate done)
{
    const auto deadline = steady::now() + bound;
    std::string text;
    std::array<char, 512> chunk{};
    while (!done(text) && readable(fd, deadline)) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got <= 0) {
            break;
        }
        text.append(chunk.data(), static_cast<std::size_t>(got));
    }
    return text;
}

std::string readall(int fd)
{
    return readuntil(fd, [](const std::string&) { return false; });
}

bool exitedwith(const std::optional<int>& status, int code)
{
    return status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

// ---- Output to a pipe, standard input without a keyboard ----

enum class keyboardless { devnull, onebyte, closed };

struct pipedcase {
    const char* name;
    std::vector<std::string> arguments;
    keyboardless input;
};

// Test names say which case failed; the bytes of a case say nothing.
void PrintTo(const pipedcase& c, std::ostream* out)
{
    *out << c.name;
}

class piped : public ::testing::TestWithParam<pipedcase> {};

TEST_P(piped, writestheoembytesandexitswithzero)
{
    const pipedcase& c = GetParam();
    const commandline command(c.arguments);
    std::array<int, 2> out{};
    std::array<int, 2> in{};
    ASSERT_EQ(::pipe(out.data()), 0);
    ASSERT_EQ(::pipe(in.data()), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        if (c.input == keyboardless::devnull) {
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, STDIN_FILENO);
        } else if (c.input == keyboardless::onebyte) {
            ::dup2(in[0], STDIN_FILENO);
        } else {
            ::close(STDIN_FILENO);
        }
        command.exec();
    }
    child program(pid);
    ::close(out[1]);
    ::close(in[0]);
    if (c.input == keyboardless::onebyte) {
        ASSERT_EQ(::write(in[1], "k", 1), 1);
    }
    ::close(in[1]);

    const std::string written = readall(out[0]);
    ::close(out[0]);
    EXPECT_TRUE(exitedwith(program.wait(bound), 0));
    EXPECT_EQ(written.size(), 167U);
    EXPECT_EQ(written, oemlines);
}

INSTANTIATE_TEST_SUITE_P(
    sumlists, piped,
    ::testing::Values(pipedcase{"stdinfromdevnull", {}, keyboardless::devnull},
                      pipedcase{"withargumentsandoneinputbyte", {"-x", "--help", "list"}, keyboardless::onebyte},
                      pipedcase{"stdinclosed", {"ignored"}, keyboardless::closed}),
    [](const ::testing::TestParamInfo<pipedcase>& info) { return std::string(info.param.name); });

// ---- On a pseudo-terminal ----

bool sameattributes(const termios& left, const termios& right)
{
    return left.c_iflag == right.c_iflag && left.c_oflag == right.c_oflag && left.c_cflag == right.c_cflag
        && left.c_lflag == right.c_lflag && std::memcmp(left.c_cc, right.c_cc, sizeof left.c_cc) == 0
        && ::cfgetispeed(&left) == ::cfgetispeed(&right) && ::cfgetospeed(&left) == ::cfgetospeed(&right);
}

// The program on a terminal of its own. The test holds both ends: the master
// to type and read the screen, the slave to look at the terminal's settings.
class terminalrun {
public:
    explicit terminalrun(const std::string& locale, const std::string& typedahead = "")
    {
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
            return;
        }
        ::tcgetattr(slave, &before);
        if (!typedahead.empty()) {
            type(typedahead);
        }
        const commandline command({}, locale);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(master);
            ::login_tty(slave);
            command.exec();
        }
        program.emplace(pid);
    }

    ~terminalrun()
    {
        program.reset();
        ::close(master);
        ::close(slave);
    }

    terminalrun(const terminalrun&) = delete;
    terminalrun& operator=(const terminalrun&) = delete;

    [[nodiscard]] bool started() const { return program.has_value(); }

    // What the screen shows, once it has size bytes.
    [[nodiscard]] std::string screen(std::size_t size) const
    {
        return readuntil(master, [size](const std::string& text) { return text.size() >= size; });
    }

    // Whether the program has put the terminal in its mode for the wait.
    [[nodiscard]] bool waitingforkey() const
    {
        const auto deadline = steady::now() + bound;
        termios now{};
        while (::tcgetattr(slave, &now) == 0 && (now.c_lflag & ECHO) != 0) {
            if (steady::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(5ms);
        }
        return (now.c_lflag & ECHO) == 0;
    }

    void type(const std::string& keys) const
    {
        ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Once the program has ended: what reached the screen after the wait began
    // and what of the typed input nobody read. A line end typed as a marker
    // separates both from what came before.
    [[nodiscard]] std::pair<std::string, std::string> leftovers() const
    {
        type("\n");
        std::string shown = readuntil(master, [](const std::string& text) {
            return text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
        });
        shown.resize(shown.size() >= 2 ? shown.size() - 2 : 0);
        std::string unread =
            readuntil(slave, [](const std::string& text) { return !text.empty() && text.back() == '\n'; });
        unread.pop_back();
        return {shown, unread};
    }

    [[nodiscard]] bool attributesasbefore() const
    {
        termios after{};
        return ::tcgetattr(slave, &after) == 0 && sameattributes(before, after);
    }

    std::optional<child> program;

private:
    int master = -1;
    int slave = -1;
    termios before{};
};

struct localecase {
    const char* name;
    const char* locale;
    std::string screen;
};

void PrintTo(const localecase& c, std::ostream* out)
{
    *out << c.name;
}

class terminallocale : public ::testing::TestWithParam<localecase> {};

TEST_P(terminallocale, showsthelinesthenwaitsforonekey)
{
    const localecase& c = GetParam();
    terminalrun run(c.locale);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.screen(c.screen.size()), c.screen);
    ASSERT_TRUE(run.waitingforkey());
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(run.program->running()) << "the program ended without a key";

    run.type("k");
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
    const auto [shown, unread] = run.leftovers();
    EXPECT_EQ(shown, "") << "the key was echoed";
    EXPECT_EQ(unread, "");
    EXPECT_TRUE(run.attributesasbefore());
}

INSTANTIATE_TEST_SUITE_P(sumlists, terminallocale,
                         ::testing::Values(localecase{"utf8", "C.UTF-8", utf8lines},
                                           // The C locale's character set has no Cyrillic.
                                           localecase{"clocale", "C", onterminal(oemlines)}),
                         [](const ::testing::TestParamInfo<localecase>& info) { return std::string(info.param.name); });

struct keycase {
    const char* name;
    std::string bytes;
};

void PrintTo(const keycase& c, std::ostream* out)
{
    *out << c.name;
}

class terminalkey : public ::testing::TestWithParam<keycase> {};

TEST_P(terminalkey, endsthewaitwholeandunechoed)
{
    terminalrun run("C.UTF-8");
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.screen(utf8lines.size()), utf8lines);
    ASSERT_TRUE(run.waitingforkey());

    run.type(GetParam().bytes);
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
    const auto [shown, unread] = run.leftovers();
    EXPECT_EQ(shown, "") << "the key was echoed";
    EXPECT_EQ(unread, "") << "part of the key was left for the shell";
    EXPECT_TRUE(run.attributesasbefore());
}

INSTANTIATE_TEST_SUITE_P(sumlists, terminalkey,
                         ::testing::Values(keycase{"letter", "k"}, keycase{"enter", "\r"}, keycase{"arrowup", "\x1b[A"},
                                           keycase{"functionfive", "\x1b[15~"}, keycase{"escape", "\x1b"},
                                           keycase{"cyrillicletter", "й"}, keycase{"ctrlc", "\x03"},
                                           keycase{"ctrlz", "\x1a"}, keycase{"ctrlbackslash", "\x1c"},
                                           keycase{"ctrld", "\x04"}, keycase{"ctrls", "\x13"},
                                           keycase{"ctrlv", "\x16"}),
                         [](const ::testing::TestParamInfo<keycase>& info) { return std::string(info.param.name); });

TEST(terminal, akeytypedbeforethewaitendsit)
{
    terminalrun run("C.UTF-8", "k");
    ASSERT_TRUE(run.started());
    // The terminal echoed the key, as it does before any program reads it.
    EXPECT_EQ(run.screen(1 + utf8lines.size()), "k" + utf8lines);
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
    const auto [shown, unread] = run.leftovers();
    EXPECT_EQ(unread, "");
    EXPECT_TRUE(run.attributesasbefore());
}

} // namespace
