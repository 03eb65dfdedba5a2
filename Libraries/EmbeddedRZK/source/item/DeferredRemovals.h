#pragma once

#include "item/LocalCopyRemoval.h"

#include <vector>

namespace Zida {

class ContentManager;

// Local copies that items let go of inside an open catalogue transaction.
// Nothing is deleted until the transaction is stored: a change that is
// rolled back must find its items' files where their restored rows say
// they are.
class DeferredRemovals {
public:
    void add(LocalCopyRemoval removal);
    bool empty() const { return _removals.empty(); }

    // After the commit: deletes every copy in the order the items let go of
    // them. A copy that cannot be deleted is logged and the others still go:
    // the stored change stands either way.
    void execute();
    // After the rollback: deletes nothing and hands each download back to
    // its item (by content id) unless the item has one again; a download
    // without an item stops and keeps its data.
    void restore(ContentManager& manager);

private:
    std::vector<LocalCopyRemoval> _removals;
};

} // namespace Zida
