#pragma once

#include "support/range/RangeServer.h"
#include "support/range/ServedContent.h"
#include "support/service/ServiceStandIn.h"

#include <memory>
#include <string>

namespace Zida {
class ContentItem;
class ContentManager;
} // namespace Zida

namespace VornTest {

class AppRun;

// An account item whose download really runs and then waits at a set byte
// until the test lets it go on, so "a download is in progress" is a state the
// test holds rather than one the queue may end behind its back.
class HeldDownload {
public:
    explicit HeldDownload(Poco::UInt64 holdAt = 1024 * 1024);

    // Signs the run in at the stand-in, whose download operation points at
    // the held file.
    void prepare(AppRun& run) const;
    // Adds a cloud-only item with this title and queues it.
    Zida::ContentItem* queue(Zida::ContentManager& manager, const std::string& title) const;
    void release() { files.holdAt = ~Poco::UInt64(0); }

    const std::shared_ptr<ServedContent> content;
    RangeServer files;
    ServiceStandIn standIn;
};

} // namespace VornTest
