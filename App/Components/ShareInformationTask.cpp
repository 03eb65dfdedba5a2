#include "Components/ShareInformationTask.h"

#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "net/ContentHelperSOAP.h"
#include "net/ShareInformation.h"

#include <memory>

const std::string ShareInformationTask::NAME = "ContentShareInformation";

ShareInformationTask::ShareInformationTask(const Zida::ContentItem& item)
    : Zida::ContentTask(NAME)
    , m_projectId(item.ProjectId)
    , m_serverXML(item.ServerXML)
    , m_rating(static_cast<int>(item.getUserRating()))
{
}

void ShareInformationTask::runTask()
{
    _result = Finished;
    if (m_projectId == 0)
        return;
    const std::unique_ptr<Zida::ContentHelperSOAP> client(
        contentManager().createContentHelper(Zida::ContentManager::LoginRequired));
    if (!client)
        return;
    const std::unique_ptr<Zida::ShareInformation> share(client->GetShareInformation(
        Zida::ContentHelperSOAP::ShareSocial, static_cast<unsigned long>(m_projectId), m_serverXML, m_rating));
    if (!share)
        return;
    _message = share->postURL;
    _result = Succeeded;
}
