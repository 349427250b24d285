#include "tooem.h"

#include "platform/platform.h"

#include <string>

std::string tooem(const std::string& text)
{
    return platform::chartooem(text.c_str());
}
