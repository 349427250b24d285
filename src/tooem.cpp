#include "tooem.h"

#include "platform/platform.h"

#include <string>
#include <vector>

std::string tooem(const std::string& text)
{
    // The translation writes one byte for each byte in, then a NUL.
    std::vector<char> buffer(text.size() + 1);
    platform::chartooem(text.c_str(), buffer.data());
    return {buffer.data()};
}
