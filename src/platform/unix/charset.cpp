// The terminal's character set, from the locale variables.

#include "charset.h"

#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

#include <iconv.h>
#include <langinfo.h>

namespace {

constexpr const char* fallback = "UTF-8";

// Whether iconv can write code page 866 text in charset.
bool known(const std::string& charset)
{
    const iconv_t converter = ::iconv_open(charset.c_str(), "CP866");
    if (converter == platform::noconverter) {
        return false;
    }
    ::iconv_close(converter);
    return true;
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

// The character set a locale name gives: language_territory.charset@modifier.
std::string named(std::string_view name)
{
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    const std::string_view rest = name.substr(dot + 1);
    return std::string(rest.substr(0, rest.find('@')));
}

} // namespace

namespace platform {

std::string charsetfor(const char* lcall, const char* lcctype, const char* lang)
{
    std::string name;
    for (const char* value : {lcall, lcctype, lang}) {
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    if (name.empty() || name == "C" || name == "POSIX") {
        return fallback;
    }
    std::string charset = installed(name);
    if (charset.empty()) {
        charset = named(name);
    }
    return !charset.empty() && known(charset) ? charset : fallback;
}

const std::string& terminalcharset()
{
    static const std::string decided = charsetfor(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    return decided;
}

} // namespace platform
