// The merge of the run's lists, as the program does it.

#include "sumclass.h"
#include "sumlist.h"

#include "aborted.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

class merge : public ::testing::Test {
protected:
    merge()
    {
        // first gets the sums 0, 2, up to 18 and second 0, 15, up to 135, both ascending as
        // mergesums needs; only 0 is in both.
        for (std::int32_t i = 0; i < 10; ++i) {
            first.push_back(sumclass(i, i));
            second.push_back(sumclass(5 * i, 10 * i));
        }
    }

    static std::vector<std::int32_t> sums(const sumlist& list)
    {
        std::vector<std::int32_t> result;
        for (const sumclass& record : list) {
            result.push_back(record.getsum());
        }
        return result;
    }

    // A relinked element keeps its address, while a copy made during the merge would have another.
    static std::set<const sumclass*> addresses(const sumlist& list)
    {
        std::set<const sumclass*> result;
        for (const sumclass& record : list) {
            result.insert(&record);
        }
        return result;
    }

    // Declared before the lists, so destroyed after them, as their destructors give slots back to
    // it. The twenty records fill it, so a merge that took another slot would abort.
    sumpool<20> pool;
    sumlist first{pool};
    sumlist second{pool};
};

TEST_F(merge, ordersalltwentyrecordsbysum)
{
    mergesums(first, second);
    const std::vector<std::int32_t> expected = {0,  0,  2,  4,  6,  8,  10, 12,  14,  15,
                                                16, 18, 30, 45, 60, 75, 90, 105, 120, 135};
    EXPECT_EQ(sums(first), expected);
    EXPECT_TRUE(second.empty());
}

TEST_F(merge, keepsthereceivingrecordinfrontonequalsums)
{
    // Both zero records have equal fields, so only their addresses tell them apart.
    const sumclass* firstzero = &first.front();
    // Taken before the merge, which leaves second without a front.
    const sumclass* secondzero = &second.front();
    mergesums(first, second);
    auto position = first.begin();
    EXPECT_EQ(&*position, firstzero);
    ++position;
    EXPECT_EQ(&*position, secondzero);
}

TEST_F(merge, relinkselementsinsteadofcopyingthem)
{
    std::set<const sumclass*> before = addresses(first);
    before.merge(addresses(second));
    mergesums(first, second);
    EXPECT_EQ(addresses(first), before);
}

// The pool gives back what the lists release, and never more than it holds.
TEST(sumpool, takesbackwhatalistreleases)
{
    sumpool<2> pool;
    // Each round's list gives both slots back when it is destroyed; otherwise the second round's
    // first push_back would abort.
    for (int round = 0; round < 3; ++round) {
        sumlist list{pool};
        list.push_back(sumclass(1, 2));
        list.push_back(sumclass(3, 4));
        EXPECT_EQ(list.back().getsum(), 7);
    }
}

TEST(sumpooldeathtest, endstheprogramwhenitsslotsarealltaken)
{
    sumpool<2> pool;
    sumlist list{pool};
    list.push_back(sumclass(1, 2));
    list.push_back(sumclass(3, 4));
    // Both slots are in use and none was given back, so take reaches its capacity check. The abort
    // happens in the death test's child process, and the list here keeps its two records.
    EXPECT_EXIT(list.push_back(sumclass(5, 6)), aborted(), "^sumlists: a list pool has no slot left\n");
}

} // namespace
