// Fuzzes the key grammar in a UTF-8 terminal and in one of one byte a letter,
// checking what must hold for any bytes read: a key once whole stays whole,
// and as long, as more bytes come behind it, and a byte other than Escape is
// a whole key where every character is one byte, or where the byte is ASCII.

#include "platform/unix/keygrammar.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(const platform::keygrammar& grammar, std::string_view bytes, bool onebytealetter)
{
    std::size_t length = 0;
    for (std::size_t size = 0; size <= bytes.size(); ++size) {
        const std::size_t now = grammar.keylength(bytes.substr(0, size));
        // Within what was read, and the same once whole, whatever follows.
        if (now > size || (length != 0 && now != length) || grammar.wholekey(bytes.substr(0, size)) != (now != 0)) {
            std::abort();
        }
        length = now;
    }
    if (!bytes.empty() && bytes[0] != '\x1b') {
        const bool ascii = static_cast<unsigned char>(bytes[0]) < 0x80;
        if ((onebytealetter || ascii) && !grammar.wholekey(bytes.substr(0, 1))) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const platform::keygrammar utf8("UTF-8");
    static const platform::keygrammar koi8r("KOI8-R");
    // Longer than any key: the wait takes a run this long as done.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size < 40 ? size : 40);
    check(utf8, bytes, false);
    check(koi8r, bytes, true);
    return 0;
}
