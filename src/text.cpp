/*
 * Points bytes either at own or at a malloc block, and release frees only when it is not own.
 * reserve replaces bytes without freeing, so it is called on a text just constructed. Copy
 * assignment builds a temporary and hands it to move assignment, where the handover itself is
 * done.
 */
#include "text.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

text::text(std::string_view from) noexcept
{
    if (reserve(from.size())) {
        std::memcpy(bytes, from.data(), from.size());
        length = from.size();
        bytes[length] = '\0';
    }
}

text text::sized(std::size_t size) noexcept
{
    text result;
    if (result.reserve(size)) {
        result.bytes[size] = '\0';
        result.length = size;
    }
    return result;
}

text text::lack() noexcept
{
    text result;
    result.lacking = true;
    return result;
}

text::text(text&& other) noexcept
{
    *this = std::move(other);
}

text& text::operator=(const text& other) noexcept
{
    if (this != &other) {
        *this = text(other);
    }
    return *this;
}

text& text::operator=(text&& other) noexcept
{
    if (this == &other) {
        return *this;
    }
    release();
    if (other.bytes == other.own) {
        std::memcpy(own, other.own, other.length + 1);
        bytes = own;
    } else {
        // other points back at its own array, so its destructor cannot free the block taken here.
        bytes = std::exchange(other.bytes, other.own);
    }
    length = std::exchange(other.length, 0);
    lacking = std::exchange(other.lacking, false);
    other.own[0] = '\0';
    return *this;
}

text::~text()
{
    release();
}

bool text::reserve(std::size_t size) noexcept
{
    if (size <= held) {
        return true;
    }
    // For the largest size_t, size + 1 would wrap to 0, so malloc is not asked.
    void* room = size < static_cast<std::size_t>(-1) ? std::malloc(size + 1) : nullptr;
    if (room == nullptr) {
        lacking = true;
        return false;
    }
    bytes = static_cast<char*>(room);
    return true;
}

void text::release() noexcept
{
    if (bytes != own) {
        std::free(bytes);
        bytes = own;
    }
    length = 0;
    own[0] = '\0';
}
