/*
 * Turns an item's type, storage status and cloud availability into the label and enabled flag of
 * one command. The constructor stores the item pointer and runs init(), which picks both values by
 * command type and asks removeLabel() for the wording of Remove. Nothing here follows later
 * changes of the item, so init() has to run again to pick them up.
 */
#include "item/ContentItemAction.h"

#include "files/Download.h"
#include "item/ContentItem.h"
#include "manager/Translations.h"

namespace Zida {

namespace {

bool isOnRemovableMedia(const ContentItem* item)
{
    return item->StorageStatus == ContentItem::RemovableMedia;
}

bool canStartDownload(const ContentItem* item)
{
    // An item marked Downloading qualifies only if it has a download object whose status is
    // something other than STATUS_DOWNLOADING; without that object the answer is false.
    if (item->StorageStatus == ContentItem::CloudOnly)
        return true;
    Poco::SharedPtr<Download> download = item->download;
    return item->StorageStatus == ContentItem::Downloading && download
        && download->getStatus() != Download::STATUS_DOWNLOADING;
}

} // namespace

ContentItemAction::ContentItemAction(const ContentItem* actionItem, ActionType actionType)
    : item(actionItem)
    , type(actionType)
{
    init();
}

void ContentItemAction::init()
{
    // Cases that leave enabled alone, such as Burn, stay disabled.
    enabled = false;
    label.clear();
    switch (type) {
    case Play: {
        const bool opens = item && (item->Type == ContentItem::Package || item->Type == ContentItem::EBook);
        label = Translations::get(opens ? "Open" : "Play");
        enabled = item != nullptr;
        break;
    }
    case Burn:
        label = Translations::get("Burn");
        break;
    case Export:
        label = Translations::get("Export");
        enabled = item && !isOnRemovableMedia(item)
            && (item->Type == ContentItem::AudioCollection || item->Type == ContentItem::Package
                || item->Type == ContentItem::EBook);
        break;
    case CopyToDevice:
        label = Translations::get("Copy to device");
        enabled = item && !isOnRemovableMedia(item) && item->Type != ContentItem::SoftwareArchive
            && item->Type != ContentItem::Executable;
        break;
    case Remove:
        label = removeLabel();
        enabled = item && !isOnRemovableMedia(item);
        break;
    case StartDownload:
        label = Translations::get("Start download");
        enabled = item && canStartDownload(item);
        break;
    case RateAndShare:
        label = Translations::get("Rate and Share");
        enabled = item && item->isCloudAvailable();
        break;
    }
}

std::string ContentItemAction::removeLabel() const
{
    if (!item)
        return Translations::get("Delete");
    // Visibility is tested first, so an item that is not Shown reads "Unhide" even when it exists
    // only in the cloud.
    if (item->Visibility != ContentItem::Shown)
        return Translations::get("Unhide");
    if (item->isCloudAvailable())
        return Translations::get(item->StorageStatus == ContentItem::CloudOnly ? "Hide" : "Remove");
    return Translations::get("Delete");
}

} // namespace Zida
