#pragma once

// What the program needs of the platform it runs on. Each platform has a
// directory behind this header (unix/, win/), with a file for each duty
// (codepage.cpp, output.cpp, keywait.cpp), and the build picks it;
// console.cpp is common to all.

#include <chrono>
#include <cstddef>
#include <streambuf>
#include <string>

namespace platform {

// Translates the NUL-terminated text at source from the system's ANSI code
// page to its OEM code page, one byte out for each byte in, and writes the
// result with its NUL to destination, which has room for all of it.
void chartooem(const char* source, char* destination);

// Writes bytes to standard output, as the platform's console shows text in
// the OEM code page. Returns an empty text, or the system's reason the write
// failed.
std::string writeout(const char* data, std::size_t size);

// Waits for one key press, without echo and without waiting for Enter. With
// standard input not a keyboard (a file, a pipe), one read ends the wait: a
// byte, or the end of input.
void getkey();

// How long the rest of a key, or of a paste, may take to come once its first
// bytes are in: a terminal sends the bytes of one key together, and a large
// paste in pieces close together.
constexpr std::chrono::milliseconds keyfollowup{30};

// Once a key is whole, what is already there behind it (a paste, a key held
// down) is taken too, while it keeps coming within keyfollowup, up to these
// bounds after the key, so that none of it is left for the shell. A single
// key ends the wait at once.
constexpr std::chrono::seconds pastetime{2};
constexpr std::size_t pastebytes = std::size_t{1} << 20;

// Standard output for the run. While it lives, std::cout writes through it:
// what std::cout writes is collected and handed to writeout whole at each
// flush. The first failed write is remembered, and std::cout fails from then
// on, so nothing after it is written. Output lost before it reaches a write
// (no memory to collect it) counts as a failed write.
class console : public std::streambuf {
public:
    console();
    ~console() override;
    console(const console&) = delete;
    console& operator=(const console&) = delete;

    // The system's reason the first failed write failed, or an empty text
    // when all of the output was written.
    [[nodiscard]] std::string failure() const;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int sync() override;

private:
    // Gives up on output that cannot be collected.
    std::streamsize lost();

    std::string pending;
    std::streambuf* saved;
    std::string reason;
};

} // namespace platform
