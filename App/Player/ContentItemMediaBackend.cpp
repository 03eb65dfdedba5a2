/*
 * Resolves a "contentitem" URI to a library item and hands it to the subclass to play.
 */
#include "Player/ContentItemMediaBackend.h"

#include "manager/ContentManager.h"

bool ContentItemMediaBackend::Load(const wxURI& location)
{
    if (!location.HasScheme() || location.GetScheme().CmpNoCase("contentitem") != 0)
        return false;
    if (!m_contentManager)
        return false;
    // Unescaped only after parsing, so "%23" yields "#" without starting a fragment.
    const wxString path = wxURI::Unescape(location.GetPath());
    Zida::ContentItem* item = m_contentManager->findItem(path.utf8_string());
    if (!item)
        return false;
    m_contentItem = item;
    return LoadContentItem();
}
