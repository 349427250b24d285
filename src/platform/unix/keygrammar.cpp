// The grammar of the keys a terminal sends: where the first key in what was
// read ends, or that it is not yet whole.

#include "keygrammar.h"

#include "converter.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

#include <iconv.h>

namespace {

constexpr char escape = '\x1b';

// How many of bytes make a sequence whose parameters are bytes from from to
// to, up to and with the first byte outside them: the final byte, or one that
// breaks the sequence off. 0 while there is no such byte yet.
std::size_t endingafter(std::string_view bytes, unsigned char from, unsigned char to)
{
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte < from || byte > to) {
            return at + 1;
        }
    }
    return 0;
}

// How many of the bytes after Escape '[' make the rest of its key: ECMA-48's
// control sequence, parameter bytes (0x30 to 0x3F) and intermediate bytes
// (0x20 to 0x2F) up to a final byte (0x40 to 0x7E); the Linux console's
// function keys, '[' and one byte; and an X10 mouse report, 'M' and three
// bytes.
std::size_t controlsequencelength(std::string_view bytes)
{
    if (bytes.empty()) {
        return 0;
    }
    switch (bytes[0]) {
    case '[':
        return bytes.size() >= 2 ? 2 : 0;
    case 'M':
        return bytes.size() >= 4 ? 4 : 0;
    default:
        return endingafter(bytes, 0x20, 0x3F);
    }
}

// How many of the bytes after Escape 'O' make the rest of its key: one byte,
// after parameter bytes where a modifier is given, as xterm and VTE send them
// ("1;2P").
std::size_t ss3length(std::string_view bytes)
{
    return endingafter(bytes, 0x30, 0x3F);
}

// n bytes after a lead of lead bytes, or 0 while those are not whole.
std::size_t after(std::size_t lead, std::size_t n)
{
    return n == 0 ? 0 : lead + n;
}

} // namespace

namespace platform {

// UCS-4 is built into the C library's iconv: no module to load for it.
keygrammar::keygrammar(const std::string& charset) : decoder("UCS-4LE", charset.c_str()) {}

std::size_t keygrammar::keylength(std::string_view bytes) const
{
    if (bytes.empty() || bytes[0] != escape) {
        return characterlength(bytes);
    }
    if (bytes.size() < 2) {
        return 0;
    }
    switch (bytes[1]) {
    case '[':
        return after(2, controlsequencelength(bytes.substr(2)));
    case 'O':
        return after(2, ss3length(bytes.substr(2)));
    case escape:
        // Meta (Alt) sent as an Escape before any key.
        return after(1, keylength(bytes.substr(1)));
    default:
        return after(1, characterlength(bytes.substr(1)));
    }
}

std::size_t keygrammar::characterlength(std::string_view bytes) const
{
    if (bytes.empty()) {
        return 0;
    }
    if (!decoder.open()) {
        return 1;
    }
    // Room for one character, and no more: iconv stops once it is decoded.
    std::string in(bytes);
    char* inat = in.data();
    std::size_t inleft = in.size();
    std::array<char, 4> character{};
    char* out = character.data();
    std::size_t outleft = character.size();
    const std::size_t decoded = ::iconv(decoder.get(), &inat, &inleft, &out, &outleft);
    const int error = errno;
    decoder.reset();
    const std::size_t consumed = in.size() - inleft;
    if (decoded != static_cast<std::size_t>(-1) || outleft == 0) {
        // Decoded: all of it, or one character with more behind it (E2BIG).
        return consumed;
    }
    // EINVAL: the character is not yet whole. Anything else (EILSEQ): it
    // never will be, and its first byte is whole as it stands.
    return error == EINVAL ? 0 : 1;
}

} // namespace platform
