// Prints the version resource of a program as Windows reads it, one field a
// line: "FileVersion=1.0.0", and "fixed=1.0.0.0" for the numbers of its fixed
// part.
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
    const char* const fields[] = {"FileDescription",  "FileVersion", "InternalName",  "LegalCopyright",
                                  "OriginalFilename", "ProductName", "ProductVersion"};
    for (const char* field : fields) {
        const std::string path = std::string(R"(\StringFileInfo\040904B0\)") + field;
        if (::VerQueryValueA(info.data(), path.c_str(), &value, &length) != 0 && length > 0) {
            std::printf("%s=%s\n", field, static_cast<const char*>(value));
        }
    }
    return 0;
}
