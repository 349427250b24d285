#pragma once

// What the program's converters make of a text, collected whole, for the
// tests to compare.

#include "platform/unix/charset.h"
#include "platform/unix/converter.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace harness {

// What converter makes of bytes, a whole text.
inline std::string all(const platform::converter& converter, std::string_view bytes)
{
    std::string result;
    converter.convert(bytes.data(), bytes.size(), 1,
                      [&result](const char* piece, std::size_t size) { result.append(piece, size); });
    return result;
}

// The same for wide characters.
inline std::string all(const platform::converter& converter, std::wstring_view wide)
{
    std::string result;
    converter.convert(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t), sizeof(wchar_t),
                      [&result](const char* piece, std::size_t size) { result.append(piece, size); });
    return result;
}

// What a terminal in set is given for code page 866 text.
inline std::string shown(const platform::terminalset& set, std::string_view oem)
{
    std::string result;
    set.show(oem, [&result](const char* piece, std::size_t size) { result.append(piece, size); });
    return result;
}

// Code page 866 text in UTF-8, through the table.
inline std::string utf8of(std::string_view oem)
{
    std::string result(oem.size() * 3, '\0');
    result.resize(platform::oemtoutf8(oem, result.data()));
    return result;
}

} // namespace harness
