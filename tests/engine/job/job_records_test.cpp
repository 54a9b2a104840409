// Queue lines of queued files, the owning archive list and the archive patterns.
#include "engine/job/JobRecords.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

TEST(QueueLine, RoundTripsNamesAndIndexes) {
    // Records with two values leave MemberIndex at its default, which must survive the round trip
    // as well. The lowest int is written as a subtraction because 2147483648 does not fit an int
    // literal.
    const TZipFileRec cases[] = {
        {"/data/a.txt", -1},
        {"docs/readme.txt", 3},
        {"a=b=c.txt", 7},  // the index follows the last "="
        {"ends with=", 0},
        {"", 12},
        {"/x", 2147483647},
        {"/x", -2147483647 - 1},
        // A member addressed by its place; its name may look like a queue line itself.
        {"a.txt", 0, 0},
        {"a.txt (2)", 1, 2147483647},
        {"b=1:2", 4, 5},
    };
    for (const TZipFileRec& rec : cases) {
        SCOPED_TRACE(rec.FileName);
        std::optional<TZipFileRec> back = TZipFileRec::FromQueueLine(rec.ToQueueLine());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->FileName, rec.FileName);
        EXPECT_EQ(back->ArcIndex, rec.ArcIndex);
        EXPECT_EQ(back->MemberIndex, rec.MemberIndex);
    }
    // The member index is written after a colon, and only when the record has one: "x=y=3" without
    // it, "a.txt (2)=3:17" with it.
    EXPECT_EQ((TZipFileRec{"/data/a.txt", -1}).ToQueueLine(), "/data/a.txt=-1");
    EXPECT_EQ((TZipFileRec{"x=y", 3}).ToQueueLine(), "x=y=3");
    EXPECT_EQ((TZipFileRec{"a.txt (2)", 3, 17}).ToQueueLine(), "a.txt (2)=3:17");
}

TEST(QueueLine, MalformedLinesGiveNothing) {
    // All text after the last "=" must be a number that fits an int, with no blank, plus sign or
    // rest. So "a=1=b" fails on "b", and 2147483648 is one too many. An archive index may be
    // negative, but a written member index may not.
    const char* lines[] = {
        "",
        "no equals sign",
        "name=",
        "name=abc",
        "name=12x",
        "name= 5",
        "name=+5",
        "name=5.0",
        "a=1=b",
        "name=2147483648",
        "name=-2147483649",
        "name=99999999999999999999",
        "name=1:",
        "name=:1",
        "name=1:-1",
        "name=1:2:3",
        "name=1:x",
        "name=1:2147483648",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(TZipFileRec::FromQueueLine(line).has_value());
    }
}

TEST(ArcList, AddsRecordsWithDefaultsAndAddressesByIndex) {
    TArcList list;
    EXPECT_EQ(list.Add("/a.zip"), 0);
    EXPECT_EQ(list.Add("/b.rar"), 1);
    ASSERT_EQ(list.Count(), 2);
    const TArcRec* b = list.Items(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->FileName, "/b.rar");
    EXPECT_EQ(b->ArcType, atNA);
    EXPECT_EQ(b->PasswordIndex, -1);

    list.Items(0)->ArcType = atZip;
    // The const reference selects the const overload of Items, which must see the change made
    // through the other one.
    const TArcList& view = list;
    EXPECT_EQ(view.Items(0)->ArcType, atZip);
}

TEST(ArcList, IndexOutsideTheListGivesNone) {
    TArcList list;
    EXPECT_EQ(list.Items(0), nullptr);
    list.Add("/a.zip");
    // With one record, index 1 is the first past the end. The extreme values would show a range
    // check that overflows.
    for (int index : {-1, 1, 2, 1 << 30, -2147483647 - 1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(list.Items(index), nullptr);
        EXPECT_EQ(static_cast<const TArcList&>(list).Items(index), nullptr);
        EXPECT_FALSE(list.Delete(index));
    }
    EXPECT_EQ(list.Count(), 1);
}

TEST(ArcList, DeleteShiftsTheRecordsBehind) {
    TArcList list;
    for (const char* name : {"/0.zip", "/1.zip", "/2.zip"}) list.Add(name);
    EXPECT_TRUE(list.Delete(0));
    ASSERT_EQ(list.Count(), 2);
    // Deleting moves every later record down by one, so an index kept from before now means
    // another record: 1 was "/1.zip" and is now "/2.zip".
    EXPECT_EQ(list.Items(0)->FileName, "/1.zip");
    EXPECT_EQ(list.Items(1)->FileName, "/2.zip");
    EXPECT_EQ(list.Items(2), nullptr);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Numbering starts at 0 again after Clear.
    EXPECT_EQ(list.Add("/again.zip"), 0);
}

TEST(ArchivePatterns, FollowTheArchiveKindBits) {
    // The position in the array is the bit number in ArchiveKinds, so reordering the patterns
    // would change what a given value selects.
    EXPECT_STREQ(ArchivePatterns[0], "*.ZIP");
    EXPECT_STREQ(ArchivePatterns[1], "*.RAR");
    EXPECT_STREQ(ArchivePatterns[2], "*.ACE");
}

}  // namespace
}  // namespace kw
