#pragma once

#include "item/ContentItem.h"
#include "item/ContentItemChange.h"
#include "manager/ContentManager.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ItemTest {

// A content manager on a fresh catalogue in a temporary folder, recording
// every item change it publishes.
class Catalogue : public ::testing::Test {
protected:
    Catalogue();
    ~Catalogue() override;

    // An item for a file below the temporary folder (created with the bytes
    // when given), not scanned and not yet stored.
    std::unique_ptr<Zida::ContentItem> localItem(const std::string& name, const std::string* bytes = nullptr);
    // A stored service item: project id set, cloud only.
    std::unique_ptr<Zida::ContentItem> cloudItem(std::uint64_t projectId);

    std::vector<Zida::ContentItemChange::ChangeType> changeTypes() const;
    // The item's own row read back by the manager's query, as the catalogue
    // load does it.
    std::unique_ptr<Zida::ContentItem> reload(std::uint32_t id);
    Poco::Int64 countRows(const std::string& table);

    VornTest::TempDir dir;
    Zida::ContentManager manager;
    std::vector<Zida::ContentItemChange> changes;

private:
    void onChange(const void*, const Zida::ContentItemChange& change);
};

} // namespace ItemTest
