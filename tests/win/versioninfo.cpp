// Prints the version resource of a program as Windows reads it, one field a
// line: "FileVersion=1.0.0", "fixed=1.0.0.0" for the numbers of its fixed
// part, and "translation=040904B0" for the string block its Translation
// names, in which the strings are looked up.
//
//   versioninfo PROGRAM

#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: versioninfo PROGRAM\n");
        return 2;
    }
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(argv[1], &handle);
    std::vector<char> info(size);
    if (size == 0 || ::GetFileVersionInfoA(argv[1], 0, size, info.data()) == 0) {
        std::fprintf(stderr, "versioninfo: %s has no version resource: error %lu\n", argv[1], ::GetLastError());
        return 1;
    }

    void* value = nullptr;
    UINT length = 0;
    if (::VerQueryValueA(info.data(), "\\", &value, &length) != 0 && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        const auto print = [](const char* name, DWORD high, DWORD low) {
            std::printf("%s=%u.%u.%u.%u\n", name, unsigned{HIWORD(high)}, unsigned{LOWORD(high)}, unsigned{HIWORD(low)},
                        unsigned{LOWORD(low)});
        };
        print("fixed", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
        print("fixedproduct", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    }
    // As Explorer's Properties finds the strings: through the language and
    // code page that Translation names, not a block name known beforehand.
    if (::VerQueryValueA(info.data(), R"(\VarFileInfo\Translation)", &value, &length) == 0
        || length < 2 * sizeof(WORD)) {
        std::fprintf(stderr, "versioninfo: %s names no translation\n", argv[1]);
        return 1;
    }
    const auto* translation = static_cast<const WORD*>(value);
    char block[9] = {};
    std::snprintf(block, sizeof block, "%04X%04X", unsigned{translation[0]}, unsigned{translation[1]});
    std::printf("translation=%s\n", block);
    const char* const fields[] = {"FileDescription",  "FileVersion", "InternalName",  "LegalCopyright",
                                  "OriginalFilename", "ProductName", "ProductVersion"};
    for (const char* field : fields) {
        const std::string path = std::string(R"(\StringFileInfo\)") + block + "\\" + field;
        if (::VerQueryValueA(info.data(), path.c_str(), &value, &length) != 0 && length > 0) {
            std::printf("%s=%s\n", field, static_cast<const char*>(value));
        }
    }
    return 0;
}
