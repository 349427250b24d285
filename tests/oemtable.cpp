#include "oemtable.h"

#include <array>
#include <cstddef>
#include <string>
#include <utility>

namespace {

using table = std::array<unsigned char, 256>;

// Fills count consecutive bytes from ansi on with consecutive bytes from oem on.
void fillrun(table& result, unsigned char ansi, std::size_t count, unsigned char oem)
{
    for (std::size_t i = 0; i < count; ++i) {
        result[ansi + i] = static_cast<unsigned char>(oem + i);
    }
}

table buildtable()
{
    table result{};
    result.fill('?'); // what the platform gives for a character 866 lacks

    fillrun(result, 0x00, 0x80, 0x00); // ASCII is the same in both
    fillrun(result, 0xC0, 32, 0x80);   // А to Я
    fillrun(result, 0xE0, 16, 0xA0);   // а to п
    fillrun(result, 0xF0, 16, 0xE0);   // р to я

    // Characters outside the alphabet that 866 has too.
    const std::pair<unsigned char, unsigned char> shared[] = {
        {0xA0, 0xFF}, // no-break space
        {0xA1, 0xF6}, // Ў
        {0xA2, 0xF7}, // ў
        {0xA4, 0xFD}, // currency sign
        {0xA8, 0xF0}, // Ё
        {0xAA, 0xF2}, // Є
        {0xAF, 0xF4}, // Ї
        {0xB0, 0xF8}, // degree sign
        {0xB7, 0xFA}, // middle dot
        {0xB8, 0xF1}, // ё
        {0xB9, 0xFC}, // numero sign
        {0xBA, 0xF3}, // є
        {0xBF, 0xF5}, // ї
    };
    // Characters that 866 lacks, for which the platform gives a look-alike.
    const std::pair<unsigned char, unsigned char> lookalikes[] = {
        {0x82, '\''}, // single low quote
        {0x84, '"'},  // double low quote
        {0x85, ':'},  // ellipsis
        {0x86, 0xC5}, // dagger as a box cross
        {0x87, 0xD8}, // double dagger as a double box cross
        {0x89, '%'},  // per mille sign
        {0x8B, '<'},  // single left angle quote
        {0x91, '\''}, // left single quote
        {0x92, '\''}, // right single quote
        {0x93, '"'},  // left double quote
        {0x94, '"'},  // right double quote
        {0x95, 0x07}, // bullet, shown as one by the console's font
        {0x96, '-'},  // en dash
        {0x97, '-'},  // em dash
        {0x99, 'T'},  // trade mark sign
        {0x9B, '>'},  // single right angle quote
        {0xA6, 0xB3}, // broken bar as a box vertical
        {0xA7, 0x15}, // section sign, shown as one by the console's font
        {0xA9, 'c'},  // copyright sign
        {0xAB, '<'},  // left guillemet
        {0xAC, 0xBF}, // not sign as a box corner
        {0xAD, '-'},  // soft hyphen
        {0xAE, 'R'},  // registered sign
        {0xB1, '+'},  // plus-minus sign
        {0xB5, 0xE7}, // micro sign
        {0xB6, 0x14}, // pilcrow, shown as one by the console's font
        {0xBB, '>'},  // right guillemet
    };
    for (const auto& [ansi, oem] : shared) {
        result[ansi] = oem;
    }
    for (const auto& [ansi, oem] : lookalikes) {
        result[ansi] = oem;
    }
    return result;
}

} // namespace

unsigned char expectedoem(unsigned char ansi)
{
    static const table oem = buildtable();
    return oem[ansi];
}

std::string everyansibyte()
{
    std::string every;
    for (int byte = 1; byte < 256; ++byte) {
        every.push_back(static_cast<char>(byte));
    }
    return every;
}
