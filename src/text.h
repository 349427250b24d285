#pragma once

// The program's byte string: its bytes end in a NUL byte, and its length is
// counted in bytes. A text of up to held bytes (a caption, a number) is
// held in itself; a longer one is on the heap. When the heap has no room for
// it, the text is lacking: empty, and saying so, so that the lack is found
// from the value, never by an exception.

#include <cstddef>
#include <string_view>

class text {
public:
    static constexpr std::size_t held = 63;

    // Empty.
    text() noexcept = default;
    // The bytes of from, NUL bytes included.
    explicit text(std::string_view from) noexcept;
    // Room for size bytes, to be written through data(), and a NUL after
    // them.
    [[nodiscard]] static text sized(std::size_t size) noexcept;
    // A lacking text.
    [[nodiscard]] static text lack() noexcept;

    // A copy lacks where other does, and where the heap had no room for it.
    text(const text& other) noexcept : text(other.view()) { lacking = lacking || other.lacking; }
    text(text&& other) noexcept;
    text& operator=(const text& other) noexcept;
    text& operator=(text&& other) noexcept;
    ~text();

    [[nodiscard]] const char* c_str() const noexcept { return bytes; }
    [[nodiscard]] char* data() noexcept { return bytes; }
    [[nodiscard]] std::size_t size() const noexcept { return length; }
    [[nodiscard]] bool empty() const noexcept { return length == 0; }
    [[nodiscard]] std::string_view view() const noexcept { return {bytes, length}; }
    // Whether the heap had no room for the text.
    [[nodiscard]] bool lacks() const noexcept { return lacking; }

private:
    // Room for size bytes and the NUL, in itself or on the heap; false, with
    // the text lacking and empty, when the heap has none.
    bool reserve(std::size_t size) noexcept;
    void release() noexcept;

    char own[held + 1] = {};
    char* bytes = own;
    std::size_t length = 0;
    bool lacking = false;
};
