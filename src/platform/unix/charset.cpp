// The terminal's character set, from the locale variables.

#include "charset.h"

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

// The set, with its converter from code page 866, if iconv knows it.
bool known(std::string charset, platform::terminalset& result)
{
    if (charset.empty()) {
        return false;
    }
    platform::converter fromoem(charset.c_str(), "CP866");
    if (!fromoem.open()) {
        return false;
    }
    result.name = std::move(charset);
    result.fromoem = std::move(fromoem);
    return true;
}

} // namespace

namespace platform {

terminalset charsetfor(const char* lcall, const char* lcctype, const char* lang)
{
    std::string name;
    for (const char* value : {lcall, lcctype, lang}) {
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    terminalset result{fallback, converter(nullptr)};
    const bool plain = name.empty() || name == "C" || name == "POSIX";
    // Loading the locale is needed only where its name does not say.
    if (plain || (!known(named(name), result) && !known(installed(name), result))) {
        result.fromoem = converter(fallback, "CP866");
    }
    return result;
}

const terminalset& terminalcharset()
{
    static const terminalset decided = charsetfor(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    return decided;
}

} // namespace platform
