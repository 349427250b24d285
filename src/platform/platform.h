#pragma once

// What the program needs of the platform it runs on. Each platform has one
// file behind this header, and the build picks it.

#include <memory>
#include <streambuf>

namespace platform {

// Translates the NUL-terminated text at source from the system's ANSI code
// page to its OEM code page, one byte out for each byte in, and writes the
// result with its NUL to destination, which has room for all of it.
void chartooem(const char* source, char* destination);

// While it lives, std::cout reaches standard output the way the platform's
// console shows text in the OEM code page. It flushes std::cout as it ends.
class console {
public:
    console();
    ~console();
    console(const console&) = delete;
    console& operator=(const console&) = delete;

private:
    std::unique_ptr<std::streambuf> own;
    std::streambuf* saved = nullptr;
};

// Waits for one key press, without echo and without waiting for Enter.
void getkey();

} // namespace platform
