#pragma once

#include "manager/ContentTask.h"

#include <cstdint>
#include <string>

namespace Zida {
class ContentItem;
}

// Asks the service how an item is shared, on the content manager's task
// pool, so that the rating dialog stays responsive. The task keeps what it
// needs of the item, not the item. Ends with the share page's address as
// its message; with result Finished and no message when there is nothing to
// share (no service project, no stored account); network and service errors
// fail it.
class ShareInformationTask : public Zida::ContentTask {
public:
    static const std::string NAME;

    explicit ShareInformationTask(const Zida::ContentItem& item);

    void runTask() override;

private:
    const std::uint64_t m_projectId;
    const std::string m_serverXML;
    const int m_rating;
};
