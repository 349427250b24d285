// Where a bracketed paste starts and ends, read by read: a marker may be
// split between reads, a byte at a time over a slow link.

#include "platform/pastemarkers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct markercase {
    const char* name;
    std::vector<std::string> reads;
    // After each read, whether a paste is open: '1' or '0'.
    std::string open;
};

const markercase markercases[] = {
    {"startandendinoneread", {"\x1B[200~echo a\r\x1B[201~"}, "0"},
    {"startalone", {"\x1B[200~"}, "1"},
    {"textinpieces", {"\x1B[200~echo a\r", "echo b\r", "\x1B[201~"}, "110"},
    {"endsplit", {"\x1B[200~echo\x1B[20", "1~"}, "10"},
    {"endabyteatatime", {"\x1B[200~x", "\x1B", "[", "2", "0", "1", "~"}, "1111110"},
    {"startsplit", {"\x1B[2", "00~x"}, "01"},
    {"endrightafterstart", {"\x1B[200~", "\x1B[201~"}, "10"},
    {"endsplitrightafterstart", {"\x1B[200~\x1B[20", "1~"}, "10"},
    {"endwithoutastart", {"x\x1B[201~"}, "0"},
    {"startinsideapasteistext", {"\x1B[200~a\x1B[200~b", "\x1B[201~"}, "10"},
    {"twopastes", {"\x1B[200~a\x1B[201~k\x1B[200~b"}, "1"},
    {"anothersequenceisnomarker", {"\x1B[200~", "\x1B[202~\x1B[21~"}, "11"},
};

TEST(pastemarkers, tellwhetherapasteisopenafterthereads)
{
    for (const markercase& c : markercases) {
        platform::pastemarkers markers;
        std::string open;
        for (const std::string& read : c.reads) {
            markers.feed(read);
            open += markers.open() ? '1' : '0';
        }
        EXPECT_EQ(open, c.open) << c.name;
    }
}

} // namespace
