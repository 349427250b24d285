#pragma once

// Runs a program on a pseudo-terminal made here, and reads what the terminal
// shows through a terminal emulator, as a person sees it.

#include "process.h"

#include <termios.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace harness {

// What the program asks a terminal with a name for during the wait, bracketed
// paste, and how it ends it.
constexpr const char* pasteon = "\x1b[?2004h";
constexpr const char* pasteoff = "\x1b[?2004l";

// What a terminal shows: its rows, top to bottom, each as text in UTF-8
// without the blanks at its end, up to the last row that shows anything.
using rows = std::vector<std::string>;

// What a terminal shows of the program's output, in Cyrillic letters.
extern const rows threelines;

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
