#pragma once

// Runs a program as a user would: with its output to a pipe, or on a
// pseudo-terminal made here. Every wait for the program is bounded, and a
// program still running when its test ends is killed.

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace harness {

// How long a test waits for the program before it gives up on it.
constexpr std::chrono::seconds bound{20};

// The program's bytes when its output is not a terminal, in code page 866.
extern const std::string oemlines;

// What a terminal shows when lines are written to it: its driver turns each
// line end into CR LF. The same form as Windows writes to a redirected stream.
std::string crlf(const std::string& lines);

bool endswith(const std::string& text, const std::string& ending);

// A program with its arguments and environment, made before fork so that the
// child has only to exec. A locale, if given, replaces the caller's.
class commandline {
public:
    explicit commandline(std::vector<std::string> words, const std::string& locale = "");
    [[noreturn]] void exec() const;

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
    ~child();
    child(const child&) = delete;
    child& operator=(const child&) = delete;

    // The wait status once the child has ended, or nothing if it is still
    // running when the limit passes.
    std::optional<int> wait(std::chrono::milliseconds limit);
    bool running() { return !wait(std::chrono::milliseconds{0}).has_value(); }

private:
    pid_t pid;
};

bool exitedwith(const std::optional<int>& status, int code);

// Standard input for a program without a keyboard.
enum class keyboardless { devnull, onebyte, closed };

struct pipedresult {
    std::string output;
    std::optional<int> status;
};

// Runs the program with its output to a pipe until it ends.
pipedresult runpiped(const commandline& command, keyboardless input);

// The program on a terminal of its own. The test holds both ends: the master
// to type and to read the screen, the slave to look at the terminal's settings.
class terminalrun {
public:
    explicit terminalrun(const commandline& command, const std::string& typedahead = "");
    ~terminalrun();
    terminalrun(const terminalrun&) = delete;
    terminalrun& operator=(const terminalrun&) = delete;

    [[nodiscard]] bool started() const { return program.has_value(); }

    // What the screen shows once it has size bytes, or once done says it is
    // complete; or what it shows when the bound passes.
    [[nodiscard]] std::string screen(std::size_t size) const;
    [[nodiscard]] std::string screenuntil(const std::function<bool(const std::string&)>& done) const;

    // Whether the program has put the terminal in a mode without echo.
    [[nodiscard]] bool echooff() const;

    void type(const std::string& keys) const;

    // Once the program has ended: what reached the screen after the last
    // read and what of the typed input nobody read. A line end typed as a
    // marker separates both from what comes after.
    [[nodiscard]] std::pair<std::string, std::string> leftovers() const;

    // Whether the terminal's settings are those it had before the program.
    [[nodiscard]] bool attributesasbefore() const;

    std::optional<child> program;

private:
    int master = -1;
    int slave = -1;
    termios before{};
};

} // namespace harness
