#include "tooem.h"

#include "platform/platform.h"
#include "text.h"

#include <cstddef>
#include <string_view>

text tooem(const text& source)
{
    // The scratch buffer, the input's length and a NUL, made and released
    // within the call: a caption's is in itself, not on the heap.
    text scratch = text::sized(source.size());
    if (source.lacks() || scratch.lacks()) {
        return text::lack();
    }
    platform::chartooem(source.c_str(), scratch.data());
    // Up to its first NUL, which is at most at the source's length.
    std::size_t length = 0;
    while (length < scratch.size() && scratch.c_str()[length] != '\0') {
        ++length;
    }
    return text(std::string_view(scratch.c_str(), length));
}
