// Fuzzes the translation of a text to the OEM code page, checking what must
// hold for any input: one byte out for each byte in up to the first NUL,
// ASCII unchanged, and each byte as the reference table has it.

#include "oemtable.h"
#include "text.h"
#include "tooem.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const text translated = tooem(text(input));
    if (translated.lacks()) {
        std::abort();
    }
    const std::string_view result = translated.view();

    const std::size_t nul = input.find('\0');
    if (result.size() != (nul == std::string::npos ? input.size() : nul)) {
        std::abort();
    }
    for (std::size_t i = 0; i < result.size(); ++i) {
        const auto in = static_cast<unsigned char>(input[i]);
        const auto out = static_cast<unsigned char>(result[i]);
        if ((in < 0x80 && out != in) || out != expectedoem(in)) {
            std::abort();
        }
    }
    return 0;
}
