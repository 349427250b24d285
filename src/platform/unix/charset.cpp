// The terminal's character set, from the locale variables.

#include "charset.h"

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include <iconv.h>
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

converter::~converter()
{
    if (open()) {
        ::iconv_close(handle);
    }
}

converter& converter::operator=(converter&& other) noexcept
{
    if (this != &other) {
        if (open()) {
            ::iconv_close(handle);
        }
        handle = std::exchange(other.handle, noconverter);
    }
    return *this;
}

void converter::reset() const
{
    if (open()) {
        ::iconv(handle, nullptr, nullptr, nullptr, nullptr);
    }
}

std::string converter::all(std::string_view text) const
{
    std::string result;
    if (!open()) {
        for (const char c : text) {
            result += static_cast<unsigned char>(c) < 0x80 ? c : '?';
        }
        return result;
    }
    result.reserve(text.size() * 2);
    std::string in(text);
    char* inat = in.data();
    std::size_t inleft = in.size();
    std::array<char, 256> chunk{};
    for (bool ending = false;;) {
        char* out = chunk.data();
        std::size_t outleft = chunk.size();
        // With no input left, the converter writes what ends the text in
        // the set, if anything, and is back in its initial state.
        const std::size_t converted = ending ? ::iconv(handle, nullptr, nullptr, &out, &outleft)
                                             : ::iconv(handle, &inat, &inleft, &out, &outleft);
        const int error = errno;
        result.append(chunk.data(), chunk.size() - outleft);
        if (converted != static_cast<std::size_t>(-1) || (ending && error != E2BIG)) {
            if (ending) {
                return result;
            }
            ending = true;
        } else if (error != E2BIG) {
            // A character the set lacks (EILSEQ), or one cut short (EINVAL).
            result += '?';
            ++inat;
            --inleft;
        }
    }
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
