/*
 * Builds the command under test and the checks that terminal tests share. waits covers the time
 * before a key; keyendsthewait types one and leaves the verdict to endedbythekey, while
 * endedwithoutthewait covers runs that need none. nonblockinginput and inputfrom change the
 * calling process's own standard input, so they belong in the child.
 */
#include "programs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace harness {

std::string preloading(const std::string& library)
{
#ifdef EMULATOR
    return "QEMU_SET_ENV=LD_PRELOAD=" + library;
#else
    return "LD_PRELOAD=" + library;
#endif
}

commandline sumlists(const std::vector<std::string>& arguments, const std::string& locale)
{
    std::vector<std::string> words{SUMLISTS};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // No list at all keeps the caller's locale; an empty list would strip it.
    if (locale.empty()) {
        return commandline(words);
    }
    return commandline(words, std::vector<std::string>{"LC_ALL=" + locale});
}

void endedbythekey(terminalrun& run)
{
    const rows before = run.screen();
    // The wait comes first, so that the checks below see what the program left behind.
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
    EXPECT_EQ(run.unread(), "") << "part of the key was left for the shell";
    EXPECT_EQ(run.screen(), before) << "the key was echoed";
    EXPECT_TRUE(run.attributesasbefore());
}

void endedwithoutthewait(terminalrun& run, const char* why)
{
    EXPECT_EQ(run.shown(threelines), threelines);
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0)) << why;
    EXPECT_EQ(pasterequests(run.bytesuntil([](const std::string&) { return true; })), "");
    EXPECT_TRUE(run.attributesasbefore());
}

void keyendsthewait(terminalrun& run, const std::string& key)
{
    run.type(key);
    endedbythekey(run);
}

void waits(terminalrun& run)
{
    // Echo off shows the program has reached the terminal, so the pause is not spent on its start.
    ASSERT_TRUE(run.echooff());
    std::this_thread::sleep_for(std::chrono::milliseconds{100});
    EXPECT_TRUE(run.program->running()) << "the program ended without a key";
}

void nonblockinginput()
{
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
}

std::string pasterequests(const std::string& received)
{
    std::string requests;
    for (std::size_t at = 0; (at = received.find("\x1b[?2004", at)) != std::string::npos; ++at) {
        // The sequence is 7 characters long and the next one is the answer: "\x1b[?2004h" gives
        // 'h'. One cut off before that letter adds nothing.
        if (at + 7 < received.size()) {
            requests += received[at + 7];
        }
    }
    return requests;
}

std::string requestsonce(terminalrun& run, const std::string& expected)
{
    return pasterequests(
        run.bytesuntil([&](const std::string& received) { return pasterequests(received) == expected; }));
}

void inputfrom(const std::string& path)
{
    const int input = ::open(path.c_str(), O_RDWR);
    ::dup2(input, STDIN_FILENO);
    ::close(input);
}

std::string fill(int fd)
{
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    std::string filled;
    const std::string filler(4096, 'x');
    // Ends when a full pipe refuses a write; a blocking one would hang here. A partial write
    // counts only the bytes taken.
    for (ssize_t put = 0; (put = ::write(fd, filler.data(), filler.size())) > 0;) {
        filled.append(filler, 0, static_cast<std::size_t>(put));
    }
    return filled;
}

namedpipe::namedpipe()
{
    char directory[] = "/tmp/sumlists-fifo-XXXXXX";
    EXPECT_NE(::mkdtemp(directory), nullptr);
    path = std::string(directory) + "/input";
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

namedpipe::~namedpipe()
{
    ::unlink(path.c_str());
    ::rmdir(path.substr(0, path.rfind('/')).c_str());
}

} // namespace harness
