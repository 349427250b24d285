#pragma once

// What the program needs of the platform it runs on. Each platform has a
// directory behind this header (unix/, win/), with a file for each duty
// (codepage.cpp, output.cpp, keywait.cpp), and the build picks it;
// console.cpp is common to all.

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

// Waits for one key press, without echo and without waiting for Enter.
void getkey();

// Standard output for the run. While it lives, std::cout writes through it:
// what std::cout writes is collected and handed to writeout whole at each
// flush. The first failed write is remembered, and std::cout fails from then
// on, so nothing after it is written.
class console : public std::streambuf {
public:
    console();
    ~console() override;
    console(const console&) = delete;
    console& operator=(const console&) = delete;

    // The system's reason the first failed write failed, or an empty text.
    [[nodiscard]] std::string failure() const;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int sync() override;

private:
    std::string pending;
    std::streambuf* saved;
    std::string reason;
};

} // namespace platform
