// How a result holds its matches compactly: records in blocks, lines kept as steps from
// the match before, capture groups in one pool, and the job's account of their memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/search/MatchList.h"
#include "engine/search/MatchMemory.h"
#include "engine/search/RecordStore.h"

namespace kw {
namespace {

// Sizes around the block boundaries: the first block holds 16 records, the blocks double
// up to 32768 records (65520 in all by then) and stay at that size.
const size_t BlockEdges[] = {0, 1, 15, 16, 17, 48, 65519, 65520, 65521, 65520 + 32768 + 1};

TEST(RecordStore, KeepsEveryRecordAcrossBlocksAndTrims) {
    for (size_t count : BlockEdges) {
        SCOPED_TRACE(count);
        TRecordStore<int64_t> store(3);
        for (size_t i = 0; i < count; ++i) {
            int64_t* record = store.Append();
            for (int v = 0; v < 3; ++v) record[v] = static_cast<int64_t>(i * 3) + v;
        }
        store.Trim();
        EXPECT_EQ(store.Bytes(), count * 3 * sizeof(int64_t)) << "no room left after Trim";
        // Appending after a trim grows the last block again.
        *store.Append() = -7;
        ASSERT_EQ(store.Size(), count + 1);
        for (size_t i = 0; i < count; ++i) {
            const int64_t* record = store.At(i);
            for (int v = 0; v < 3; ++v) ASSERT_EQ(record[v], static_cast<int64_t>(i * 3) + v) << i;
        }
        EXPECT_EQ(*store.At(count), -7);
    }
}

// GrowthBytes says what the next Append allocates, which is what a list charges.
TEST(RecordStore, GrowthBytesAreWhatAppendAllocates) {
    TRecordStore<int32_t> store;
    for (size_t i = 0; i < 70000; ++i) {
        const size_t before = store.Bytes();
        const size_t growth = store.GrowthBytes();
        store.Append();
        ASSERT_EQ(store.Bytes(), before + growth) << i;
        if (i == 40) {
            store.Trim();
            ASSERT_EQ(store.Bytes(), 41 * sizeof(int32_t));
        }
    }
}

TFoundMatch At(int64_t offset, int64_t startLine, int64_t endLine) {
    TFoundMatch match;
    match.Offset = offset;
    match.Length = 1;
    match.StartLine = startLine;
    match.EndLine = endLine;
    return match;
}

// The lines of every match come back as they were added: read in order, one by one, and
// in MatchedLines, also for steps too large for the record and matches out of line order.
TEST(MatchList, LinesComeBackAsAdded) {
    struct Case {
        const char* name;
        std::vector<TFoundMatch> matches;
    };
    std::vector<Case> cases{
        {"one line", {At(0, 0, 0), At(1, 0, 0), At(2, 0, 0)}},
        {"spans and gaps", {At(0, 0, 2), At(5, 2, 2), At(9, 7, 9), At(12, 9, 9)}},
        {"first match far down", {At(0, 4'000'000'000, 4'000'000'000)}},
        {"steps past 32 bits",
         {At(0, 1, 1), At(1, 5'000'000'000, 5'000'000'001), At(2, 5'000'000'001, 9'300'000'000),
          At(3, 9'300'000'000, 9'300'000'000)}},
        {"a step of exactly the largest kept in the record",
         {At(0, 0, 0), At(1, 4'294'967'294, 4'294'967'294), At(2, 8'589'934'589, 8'589'934'589)}},
        {"lines out of order are kept whole", {At(0, 5, 6), At(1, 3, 2), At(2, 2, 2)}},
    };
    Case many{"many matches past the line marks", {}};
    for (int i = 0; i < 70000; ++i) {
        const int64_t line = i / 3 + (i % 1000 == 999 ? 6'000'000'000 : 0);
        many.matches.push_back(At(i, line, line + (i % 7 == 0 ? 1 : 0)));
    }
    cases.push_back(many);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMatchList list;
        for (const TFoundMatch& match : c.matches) list.AddMatch(match);
        list.FinishMatches();
        ASSERT_EQ(list.HeldCount(), static_cast<int>(c.matches.size()));
        int i = 0;
        int64_t lines = 0;
        int64_t prev = -1;
        for (const TFoundMatch& match : list.Matches()) {
            const TFoundMatch& added = c.matches[static_cast<size_t>(i)];
            ASSERT_EQ(match.Offset, added.Offset);
            ASSERT_EQ(match.StartLine, added.StartLine) << "in order, match " << i;
            ASSERT_EQ(match.EndLine, added.EndLine) << "in order, match " << i;
            lines += (added.StartLine != prev ? 1 : 0) + added.EndLine - added.StartLine;
            prev = added.EndLine;
            ++i;
        }
        EXPECT_EQ(i, list.HeldCount());
        EXPECT_EQ(list.MatchedLines(), lines);
        // One by one, backwards, so no look-up leans on the one before.
        for (int k = list.HeldCount() - 1; k >= 0; k -= (k > 600 ? 97 : 1)) {
            const TFoundMatch& added = c.matches[static_cast<size_t>(k)];
            ASSERT_EQ(list.StartLine(k), added.StartLine) << "match " << k;
            ASSERT_EQ(list.EndLine(k), added.EndLine) << "match " << k;
            ASSERT_EQ(list.Match(k).EndLine, added.EndLine) << "match " << k;
        }
    }
}

// Every match's groups live in the list's pool, unset ones included; a match with fewer
// groups than the first gets unset ones, one with more is refused.
TEST(MatchList, GroupsComeBackFromThePool) {
    TMatchList list;
    std::vector<TSubMatches> added;
    for (int i = 0; i < 40000; ++i) {
        TSubMatches groups = TMatchList::NewSubMatches(3);
        if (i % 2 == 0) groups[0] = {0, i % 5 + 1};
        if (i % 3 == 0) groups[2] = {int64_t{i} % 4, 1};  // group 2 stays unset
        TFoundMatch match = At(i * 8, 0, 0);
        match.SubMatches = groups;
        list.AddMatch(match);
        added.push_back(std::move(groups));
    }
    TFoundMatch fewer = At(400000, 0, 0);
    const TSubMatches one{{2, 2}};
    fewer.SubMatches = one;
    list.AddMatch(fewer);
    added.push_back({{2, 2}, {-1, -1}, {-1, -1}});
    TFoundMatch more = At(400008, 0, 0);
    const TSubMatches four = TMatchList::NewSubMatches(4);
    more.SubMatches = four;
    EXPECT_THROW(list.AddMatch(more), std::invalid_argument);
    list.FinishMatches();

    ASSERT_EQ(list.HeldCount(), static_cast<int>(added.size()));
    int i = 0;
    for (const TFoundMatch& match : list.Matches()) {
        const TSubMatches& expected = added[static_cast<size_t>(i)];
        ASSERT_TRUE(std::ranges::equal(match.SubMatches, expected)) << "match " << i;
        ASSERT_TRUE(std::ranges::equal(list.SubMatches(i), expected)) << "match " << i;
        ASSERT_EQ(list.GetSubMatch(i, 3), expected[2]) << "match " << i;
        ++i;
    }
    EXPECT_EQ(list.GetSubMatch(0, 4), (TSubMatchRec{-1, -1}));
}

// What a file's records take is charged to the job's account as the blocks are made; a
// block the account cannot take raises and keeps the matches before it, and whatever the
// list lets go of returns.
TEST(MatchList, ChargesTheJobsMatchMemory) {
    auto memory = std::make_shared<TMatchMemory>(64 << 10);
    {
        TMatchList list;
        list.SetMatchMemory(memory);
        int added = 0;
        TSubMatches groups = TMatchList::NewSubMatches(1);
        try {
            for (; added < 100000; ++added) {
                TFoundMatch match = At(added, 0, 0);
                match.SubMatches = groups;
                list.AddMatch(match);
            }
            FAIL() << "the limit was never reached";
        } catch (const EMatchMemory&) {
        }
        EXPECT_GT(added, 0);
        EXPECT_EQ(list.HeldCount(), added) << "the matches before the refused block stay";
        EXPECT_LE(memory->Held(), memory->Limit());
        EXPECT_GT(memory->Held(), 0);
        EXPECT_LE(memory->Held(), list.HeldBytes());
        list.FinishMatches();
        list.ReleaseMatchRecords();
        EXPECT_EQ(memory->Held(), 0);
        EXPECT_EQ(list.MatchCount(), added);

        list.AddMatch(At(0, 0, 0));
        EXPECT_GT(memory->Held(), 0);
    }
    EXPECT_EQ(memory->Held(), 0) << "a list gives its bytes back when it goes";
}

}  // namespace
}  // namespace kw
