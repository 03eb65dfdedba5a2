#include "playback/ByteRange.h"

#include <gtest/gtest.h>

namespace {

struct RangePair {
    Poco::Int64 a, b, c, d;
    bool intersect;
};

class RangesIntersect : public ::testing::TestWithParam<RangePair> {};

// Half-open ranges: touching ends do not overlap; the answer is the same
// whichever range comes first.
TEST_P(RangesIntersect, overlapsOnlyWhenEachBeginsBeforeTheOtherEnds)
{
    const RangePair& r = GetParam();
    EXPECT_EQ(Zida::RangesIntersect(r.a, r.b, r.c, r.d), r.intersect);
    EXPECT_EQ(Zida::RangesIntersect(r.c, r.d, r.a, r.b), r.intersect);
}

INSTANTIATE_TEST_SUITE_P(Ranges, RangesIntersect, ::testing::Values(
    RangePair{0, 10, 5, 15, true},
    RangePair{0, 10, 10, 20, false},
    RangePair{0, 10, 9, 10, true},
    RangePair{2, 4, 0, 100, true},
    RangePair{0, 10, 20, 30, false},
    RangePair{0, 0, 0, 0, false},
    RangePair{0, 0x7FFFFFFFFFFFFFFFLL, 0x7FFFFFFFFFFFFFFELL, 0x7FFFFFFFFFFFFFFFLL, true}));

} // namespace
