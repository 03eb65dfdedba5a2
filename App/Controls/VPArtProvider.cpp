/*
 * Looks a toolbar request's art id up in a fixed table and loads the bitmap resource listed beside
 * it.
 */
#include "Controls/VPArtProvider.h"

#include "Components/ResourceUtil.h"

namespace {

struct ToolbarPicture {
    const char* artId;
    const char* resource;
};

// A wxArtID is a string, so the ids stand here as the text of the toolkit's constants and are
// compared as such.
const ToolbarPicture toolbarPictures[] = {
    {"wxART_PRINT", "tb_print"},
    {"wxART_GO_UP", "tb_up"},
    {"wxART_GO_DOWN", "tb_down"},
    {"wxART_GO_BACK", "tb_left"},
    {"wxART_GO_FORWARD", "tb_right"},
    {"wxART_HELP_SIDE_PANEL", "tb_toc"},
};

} // namespace

wxBitmap VPArtProvider::CreateBitmap(const wxArtID& id, const wxArtClient& client, const wxSize&)
{
    if (client != wxART_TOOLBAR)
        return wxNullBitmap;
    for (const ToolbarPicture& picture : toolbarPictures) {
        if (id == picture.artId)
            return GetBitmapFromResource(picture.resource, 0);
    }
    return wxNullBitmap;
}
