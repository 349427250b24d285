// The terminal's character set, from the locale variables.

#include "charset.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include <langinfo.h>

namespace {

constexpr const char* fallback = "UTF-8";

// The character set a locale name spells: language_territory.charset@modifier.
std::string named(std::string_view name)
{
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    const std::string_view rest = name.substr(dot + 1);
    return std::string(rest.substr(0, rest.find('@')));
}

// The character set of the installed locale name, or nothing if it is not
// installed.
std::string installed(const std::string& name)
{
    const locale_t loaded = ::newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (loaded == static_cast<locale_t>(nullptr)) {
        return {};
    }
    std::string charset = ::nl_langinfo_l(CODESET, loaded);
    ::freelocale(loaded);
    return charset;
}

// The Unicode characters of code page 866's bytes 0x80 to 0xFF.
constexpr char16_t oemupper[128] = {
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

// The set, with its converter from wide characters, if iconv knows it;
// result is left as it is otherwise. UTF-8 is always known, and needs none:
// the table shows it.
bool known(std::string charset, platform::terminalset& result)
{
    if (charset.empty()) {
        return false;
    }
    const bool utf8 = platform::isutf8(charset);
    platform::converter fromwide =
        utf8 ? platform::converter(nullptr) : platform::converter(charset.c_str(), "WCHAR_T");
    if (!utf8 && !fromwide.open()) {
        return false;
    }
    result = platform::terminalset{std::move(charset), std::move(fromwide), utf8};
    return true;
}

} // namespace

namespace platform {

bool isutf8(const std::string& charset)
{
    std::string plain;
    for (const char c : charset) {
        if (c != '-' && c != '_') {
            plain += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return plain == "UTF8";
}

std::string oemtoutf8(std::string_view oem)
{
    std::string result;
    result.reserve(oem.size() * 3);
    for (const char c : oem) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            result += c;
            continue;
        }
        // Every one of them is below U+10000: two or three bytes.
        const char16_t character = oemupper[byte - 0x80];
        if (character < 0x800) {
            result += static_cast<char>(0xC0 | (character >> 6));
        } else {
            result += static_cast<char>(0xE0 | (character >> 12));
            result += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        }
        result += static_cast<char>(0x80 | (character & 0x3F));
    }
    return result;
}

std::wstring oemtowide(std::string_view oem)
{
    std::wstring result;
    result.reserve(oem.size());
    for (const char c : oem) {
        const auto byte = static_cast<unsigned char>(c);
        result += byte < 0x80 ? static_cast<wchar_t>(byte) : static_cast<wchar_t>(oemupper[byte - 0x80]);
    }
    return result;
}

terminalset charsetfor(const char* lcall, const char* lcctype, const char* lang)
{
    std::string name;
    for (const char* value : {lcall, lcctype, lang}) {
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    // UTF-8, unless the name or the locale installed under it gives a set
    // iconv knows; loading the locale is needed only where its name does
    // not say.
    terminalset result{fallback, converter(nullptr), true};
    const bool plain = name.empty() || name == "C" || name == "POSIX";
    if (!plain && !known(named(name), result)) {
        known(installed(name), result);
    }
    return result;
}

const terminalset& terminalcharset()
{
    static const terminalset decided = charsetfor(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    return decided;
}

} // namespace platform
