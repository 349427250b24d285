// The program's byte string: its bytes, its length and its NUL after a
// copy, a move and each assignment, held in itself or on the heap; and a
// lacking text, which stays lacking through a copy and a move.

#include "text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Whether t holds exactly bytes, with a NUL after them, and lacks nothing.
::testing::AssertionResult holds(const text& t, std::string_view bytes)
{
    if (t.lacks()) {
        return ::testing::AssertionFailure() << "the text lacks";
    }
    if (t.view() != bytes || t.size() != bytes.size() || t.empty() != bytes.empty()) {
        return ::testing::AssertionFailure() << "the text holds " << ::testing::PrintToString(std::string(t.view()));
    }
    if (t.c_str()[t.size()] != '\0') {
        return ::testing::AssertionFailure() << "no NUL after its bytes";
    }
    return ::testing::AssertionSuccess();
}

struct textcase {
    const char* name;
    std::string bytes;
};

// In itself up to held bytes, on the heap past them; with a NUL inside.
const textcase texts[] = {
    {"empty", ""},
    {"caption", "\xCF\xE5\xF0\xE2\xFB\xE9 \xF1\xEF\xE8\xF1\xEE\xEA: "},
    {"nulinside", std::string("a\0b", 3)},
    {"asmuchasisheld", std::string(text::held, 'x')},
    {"onebytemore", std::string(text::held + 1, 'y')},
    {"long", std::string(5000, 'z')},
};

TEST(text, holditsbytesthroughcopiesmovesandassignments)
{
    for (const textcase& c : texts) {
        SCOPED_TRACE(c.name);
        const text original(c.bytes);
        EXPECT_TRUE(holds(original, c.bytes));

        text copy(original);
        EXPECT_TRUE(holds(copy, c.bytes));
        EXPECT_TRUE(holds(original, c.bytes));
        if (!copy.empty()) {
            // Its own bytes, not the original's.
            copy.data()[0] = '!';
            EXPECT_TRUE(holds(original, c.bytes));
        }

        text moved(text(c.bytes));
        EXPECT_TRUE(holds(moved, c.bytes));
        text from(c.bytes);
        text movedinto(std::move(from));
        EXPECT_TRUE(holds(movedinto, c.bytes));
        EXPECT_TRUE(holds(from, "")); // NOLINT(bugprone-use-after-move,hicpp-invalid-access-moved): what a move leaves

        // Assigned over a text held in itself and over one on the heap.
        for (const std::string& before : {std::string("short"), std::string(200, 'w')}) {
            text assigned(before);
            assigned = original;
            EXPECT_TRUE(holds(assigned, c.bytes)) << "copy-assigned over " << before.size() << " bytes";
            text moveassigned(before);
            text source(c.bytes);
            moveassigned = std::move(source);
            EXPECT_TRUE(holds(moveassigned, c.bytes)) << "move-assigned over " << before.size() << " bytes";
            EXPECT_TRUE(holds(source, "")); // NOLINT(bugprone-use-after-move,hicpp-invalid-access-moved)
        }

        text self(c.bytes);
        const text& alias = self;
        self = alias;
        EXPECT_TRUE(holds(self, c.bytes)) << "assigned to itself";
    }
}

TEST(text, sizedhasroomandanul)
{
    for (const std::size_t size : {std::size_t{0}, std::size_t{10}, text::held, text::held + 1, std::size_t{5000}}) {
        text t = text::sized(size);
        ASSERT_FALSE(t.lacks()) << size;
        EXPECT_EQ(t.size(), size);
        EXPECT_EQ(t.c_str()[size], '\0') << size;
        for (std::size_t at = 0; at < size; ++at) {
            t.data()[at] = 'q';
        }
        EXPECT_TRUE(holds(t, std::string(size, 'q')));
    }
}

// Whether AddressSanitizer's allocator runs, which ends the program on an
// allocation it cannot make, where the C library's gives null.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

TEST(text, alackisemptyandstayslackingthroughcopiesandmoves)
{
    // No heap has room for this: the text lacks, and says so.
    const text huge = sanitized ? text::lack() : text::sized(~std::size_t{0} / 2);
    const text lacking = text::lack();
    for (const text* t : {&huge, &lacking}) {
        EXPECT_TRUE(t->lacks());
        EXPECT_TRUE(t->empty());
        EXPECT_EQ(t->c_str()[0], '\0');
        const text copy(*t);
        EXPECT_TRUE(copy.lacks()) << "a copy";
        text assigned("bytes");
        assigned = *t;
        EXPECT_TRUE(assigned.lacks()) << "copy-assigned";
        EXPECT_TRUE(assigned.empty()) << "copy-assigned";
        text source(*t);
        const text moved(std::move(source));
        EXPECT_TRUE(moved.lacks()) << "a move";
        EXPECT_FALSE(source.lacks()) << "what a move leaves"; // NOLINT(bugprone-use-after-move)
    }
}

} // namespace
