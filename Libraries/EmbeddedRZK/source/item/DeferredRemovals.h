#pragma once

#include "item/LocalCopyRemoval.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Zida {

class ContentItem;
class ContentManager;

// Local copies that items let go of inside an open catalogue transaction.
// Nothing is deleted until the transaction is stored: a change that is
// rolled back must find its items' files where their restored rows say
// they are.
class DeferredRemovals {
public:
    // A change of an item that may let go of its local copy; the removals
    // it makes go to the given list.
    using Change = std::function<void(ContentItem&, DeferredRemovals&)>;

    void add(LocalCopyRemoval removal);
    // Makes the change now, its removals deferred, unless the item still
    // follows its download's events: letting go of the download waits for a
    // running handler of them, which may itself wait for the database lock
    // the transaction holds. Such an item is changed as a whole once the
    // transaction is stored, and not at all if it is rolled back.
    void change(ContentItem& item, Change change);

    // After the commit, holding neither the database lock nor the item
    // map's lock: deletes every copy in the order the items let go of them,
    // then makes the deferred changes of the items still in the manager
    // (deleting what they let go of at once). A copy that cannot be deleted
    // or a change that fails is logged and the others still go: the stored
    // change stands either way.
    void execute(ContentManager& manager);
    // After the rollback: deletes nothing, drops the deferred changes and
    // hands each download back to its item (by content id) unless the item
    // has one again; a download without an item stops and keeps its data.
    void restore(ContentManager& manager);

private:
    std::vector<LocalCopyRemoval> _removals;
    // Content ids and the changes deferred to after the commit.
    std::vector<std::pair<std::string, Change>> _changes;
};

} // namespace Zida
