// The terminal's character set, from the locale variables.

#include "charset.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include <langinfo.h>

namespace {

// The text at value, up to its NUL. A loop, not strlen, nor string_view's
// find, which calls memchr: each would be one more of the C library's
// symbols to bind on the way to the key.
std::string_view measured(const char* value)
{
    std::size_t length = 0;
    while (value[length] != '\0') {
        ++length;
    }
    return {value, length};
}

// Where c first is in text, or text's size.
std::size_t position(std::string_view text, char c)
{
    std::size_t at = 0;
    while (at < text.size() && text[at] != c) {
        ++at;
    }
    return at;
}

// The character set a locale name spells: language_territory.charset@modifier.
std::string_view named(std::string_view name)
{
    const std::size_t dot = position(name, '.');
    if (dot == name.size()) {
        return {};
    }
    const std::string_view rest(name.data() + dot + 1, name.size() - dot - 1);
    return {rest.data(), position(rest, '@')};
}

// Whether the set is known: with its converter from wide characters, if
// iconv knows it; result is left as it is otherwise, but for a lack of
// memory, which it notes. UTF-8 is always known, and needs none: the table
// shows it.
bool known(std::string_view charset, platform::terminalset& result)
{
    if (charset.empty() || charset.size() > platform::terminalset::longestname) {
        return false;
    }
    platform::terminalset found;
    std::memcpy(found.name.data(), charset.data(), charset.size());
    found.name[charset.size()] = '\0';
    found.utf8 = platform::isutf8(charset);
    if (!found.utf8) {
        found.fromwide = platform::converter(found.name.data(), "WCHAR_T");
        if (!found.fromwide.open()) {
            if (found.fromwide.failure() == ENOMEM) {
                result.failure = ENOMEM;
            }
            return false;
        }
    }
    result = std::move(found);
    return true;
}

// Whether the set of the locale installed under name is known; a name
// longer than any locale's is not looked for.
bool installed(std::string_view name, platform::terminalset& result)
{
    std::array<char, 256> locale{};
    if (name.size() >= locale.size()) {
        return false;
    }
    std::memcpy(locale.data(), name.data(), name.size());
    errno = 0;
    const locale_t loaded = ::newlocale(LC_CTYPE_MASK, locale.data(), static_cast<locale_t>(nullptr));
    if (loaded == static_cast<locale_t>(nullptr)) {
        if (errno == ENOMEM) {
            result.failure = ENOMEM;
        }
        return false;
    }
    const char* charset = ::nl_langinfo_l(CODESET, loaded);
    const bool isknown = known(measured(charset), result);
    ::freelocale(loaded);
    return isknown;
}

// Decided on the first call of terminalcharset: no function-local static,
// whose guard would bring the C++ runtime's exception handling with it. It
// is never destroyed: its converter lasts to the program's end, when the
// system takes it back, and so no destructor is registered at start-up and
// none runs on the way out.
alignas(platform::terminalset) unsigned char decidedroom[sizeof(platform::terminalset)];
const platform::terminalset* decided = nullptr;

} // namespace

namespace platform {

// The Unicode characters of code page 866's bytes 0x80 to 0xFF.
const char16_t oemupper[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // 98
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // A0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // E8
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0, // F8
};

bool isutf8(std::string_view charset)
{
    std::size_t matched = 0;
    constexpr std::string_view plain = "UTF8";
    for (const char c : charset) {
        if (c == '-' || c == '_') {
            continue;
        }
        // ASCII's upper case, as toupper gives it in any locale for these.
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (matched == plain.size() || upper != plain[matched]) {
            return false;
        }
        ++matched;
    }
    return matched == plain.size();
}

std::size_t oemtoutf8(std::string_view oem, char* utf8)
{
    char* at = utf8;
    for (const char c : oem) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            *at++ = c;
            continue;
        }
        // Every one of them is below U+10000: two or three bytes.
        const char16_t character = oemupper[byte - 0x80];
        if (character < 0x800) {
            *at++ = static_cast<char>(0xC0 | (character >> 6));
        } else {
            *at++ = static_cast<char>(0xE0 | (character >> 12));
            *at++ = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        }
        *at++ = static_cast<char>(0x80 | (character & 0x3F));
    }
    return static_cast<std::size_t>(at - utf8);
}

void oemtowide(std::string_view oem, wchar_t* wide)
{
    for (const char c : oem) {
        const auto byte = static_cast<unsigned char>(c);
        *wide++ = byte < 0x80 ? static_cast<wchar_t>(byte) : static_cast<wchar_t>(oemupper[byte - 0x80]);
    }
}

terminalset charsetfor(const char* lcall, const char* lcctype, const char* lang)
{
    std::string_view name;
    for (const char* value : {lcall, lcctype, lang}) {
        if (value != nullptr && *value != '\0') {
            name = measured(value);
            break;
        }
    }
    // UTF-8, unless the name or the locale installed under it gives a set
    // iconv knows; loading the locale is needed only where its name does
    // not say.
    terminalset result;
    const bool plain = name.empty() || name == "C" || name == "POSIX";
    if (!plain && !known(named(name), result)) {
        installed(name, result);
    }
    return result;
}

const terminalset& terminalcharset()
{
    if (decided == nullptr) {
        decided = ::new (static_cast<void*>(decidedroom))
            terminalset(charsetfor(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")));
    }
    return *decided;
}

} // namespace platform
