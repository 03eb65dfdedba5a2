/*
 * Checks that heldElsewhere() tells whether another connection holds the catalogue, for each way
 * of holding it that holdCases() lists.
 */
#include "HeldCatalogue.h"
#include "ManagerTestSupport.h"

#include "manager/CatalogueLock.h"

#include <gtest/gtest.h>

namespace {

using VornTest::HeldCatalogue;

class CatalogueLockHeld : public ::testing::TestWithParam<VornTest::HoldCase> {
protected:
    VornTest::ManagerFixture fixture;
};

TEST_P(CatalogueLockHeld, isSeenWhileAnotherConnectionHoldsItAndNoLongerOnceItIsLetGo)
{
    fixture.manager->initDataBase();
    // The manager has already opened this catalogue, and that alone must not count as held.
    EXPECT_FALSE(Zida::CatalogueLock::heldElsewhere(fixture.catalogue()));

    HeldCatalogue held(fixture.catalogue(), GetParam().hold);
    // Without a hold in place the next answer would prove nothing.
    ASSERT_TRUE(held.held());
    EXPECT_TRUE(Zida::CatalogueLock::heldElsewhere(fixture.catalogue()));
    held.release();
    EXPECT_FALSE(Zida::CatalogueLock::heldElsewhere(fixture.catalogue()));
}

INSTANTIATE_TEST_SUITE_P(Holds, CatalogueLockHeld, ::testing::ValuesIn(VornTest::holdCases()),
                         VornTest::holdCaseName);

TEST(CatalogueLock, aMissingCatalogueIsLeftToTheOpening)
{
    // initDataBase() is not called, so there is no catalogue yet; the answer is false, not an
    // error.
    VornTest::ManagerFixture fixture;
    EXPECT_FALSE(Zida::CatalogueLock::heldElsewhere(fixture.catalogue()));
}

} // namespace
