// The grammar of the keys a terminal sends: where the first key in what was
// read ends, or that it is not yet whole.

#include "keygrammar.h"

#include "charset.h"
#include "converter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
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

// How many of bytes make their first UTF-8 character, deciding as the C
// library's iconv does: 1 for a byte that leads no character (a
// continuation byte, C0, C1, FE, FF) or for a lead whose next bytes break
// it off, which never decode; 0 while the bytes that came can still be
// continued, even where the whole would be overlong, a surrogate or past
// U+10FFFF (iconv judges those only once all the bytes are there, and still
// reads F8 to FD as leads of five and six bytes); and once whole, its
// length, or 1 if it does not decode.
std::size_t utf8length(std::string_view bytes)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead < 0xE0) {
        length = 2;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
    } else if (lead >= 0xF8 && lead < 0xFC) {
        length = 5;
    } else if (lead >= 0xFC && lead < 0xFE) {
        length = 6;
    }
    if (length == 1) {
        return 1;
    }
    const std::size_t there = std::min(length, bytes.size());
    for (std::size_t at = 1; at < there; ++at) {
        if ((static_cast<unsigned char>(bytes[at]) & 0xC0) != 0x80) {
            return 1;
        }
    }
    if (there < length) {
        return 0;
    }
    char32_t character = lead & (0x7F >> length);
    for (std::size_t at = 1; at < length; ++at) {
        character = (character << 6) | (static_cast<unsigned char>(bytes[at]) & 0x3F);
    }
    // The least value that needs this many bytes.
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    const bool decodes = character >= least[length] && (character < 0xD800 || character > 0xDFFF);
    return decodes ? length : 1;
}

// bytes past their first count, which they have: string_view's substr,
// without its check, which would throw.
std::string_view past(std::string_view bytes, std::size_t count)
{
    return {bytes.data() + count, bytes.size() - count};
}

// n bytes after a lead of lead bytes, or 0 while those are not whole.
std::size_t after(std::size_t lead, std::size_t n)
{
    return n == 0 ? 0 : lead + n;
}

} // namespace

namespace platform {

// The decoder where the set is not UTF-8. UCS-4 is built into the C
// library's iconv: no module to load for it.
keygrammar::keygrammar(const char* name) : utf8(isutf8(name))
{
    // A name too long for any set iconv knows is kept cut, and iconv then
    // knows none: every byte is a character.
    for (std::size_t at = 0; at + 1 < charset.size() && name[at] != '\0'; ++at) {
        charset[at] = name[at];
    }
}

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
        return after(2, controlsequencelength(past(bytes, 2)));
    case 'O':
        return after(2, ss3length(past(bytes, 2)));
    case escape:
        // Meta (Alt) sent as an Escape before any key.
        return after(1, keylength(past(bytes, 1)));
    default:
        return after(1, characterlength(past(bytes, 1)));
    }
}

std::size_t keygrammar::characterlength(std::string_view bytes) const
{
    if (bytes.empty()) {
        return 0;
    }
    if (utf8) {
        return utf8length(bytes);
    }
    // Printable ASCII is one character in every set a terminal may be in,
    // from its initial state, as iconv would decode it, or a byte that
    // never will be one; but for '+', which begins a run of other
    // characters in UTF-7.
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first >= 0x20 && first < 0x7F && first != '+') {
        return 1;
    }
    if (!decoderopened) {
        decoder = converter("UCS-4LE", charset.data());
        decoderopened = true;
    }
    if (!decoder.open()) {
        return 1;
    }
    // Room for one character, and no more: iconv stops once it is decoded.
    // Its input is not const; it only reads it.
    char* inat = const_cast<char*>(bytes.data());
    std::size_t inleft = bytes.size();
    std::array<char, 4> character{};
    char* out = character.data();
    std::size_t outleft = character.size();
    const std::size_t decoded = ::iconv(decoder.get(), &inat, &inleft, &out, &outleft);
    const int error = errno;
    decoder.reset();
    const std::size_t consumed = bytes.size() - inleft;
    if (decoded != static_cast<std::size_t>(-1) || outleft == 0) {
        // Decoded: all of it, or one character with more behind it (E2BIG).
        return consumed;
    }
    // EINVAL: the character is not yet whole. Anything else (EILSEQ): it
    // never will be, and its first byte is whole as it stands.
    return error == EINVAL ? 0 : 1;
}

} // namespace platform
