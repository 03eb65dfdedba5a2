#pragma once

#include "item/ContentItem.h"
#include "item/ContentItemChange.h"
#include "manager/ContentManager.h"
#include "support/TempDir.h"
#include "support/service/ServiceStandIn.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace PrepTest {

// A content manager on a fresh catalogue, with its content folder in a
// temporary folder, recording the item changes it publishes.
class Library : public ::testing::Test {
protected:
    Library();
    ~Library() override;

    // A stored item of the type for a file of the content folder (written
    // with the bytes when given).
    std::unique_ptr<Zida::ContentItem> storedItem(Zida::ContentItem::ContentType type,
        const std::string& fileName = "item.bin", const std::string* bytes = nullptr);
    // The manager is ready, its service is the stand-in and the stand-in's
    // account is stored as signing in leaves it; the version check is done
    // and the stand-in's log is empty again.
    void signInTo(VornTest::ServiceStandIn& standIn);
    void signOut();
    // The stored text of a user-data name; empty when there is none.
    std::string storedUserData(const std::string& name);

    VornTest::TempDir dir;
    Zida::ContentManager manager;
    std::vector<Zida::ContentItemChange> changes;

private:
    void onChange(const void*, const Zida::ContentItemChange& change);
};

} // namespace PrepTest
