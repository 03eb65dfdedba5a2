#pragma once

namespace Zida {

// How an item's content is opened: as it is served (parameter sets), its
// raw bytes (the local file or the download while it loads), or the
// remuxed MP4 title of a DVD-Video package.
enum ContentItemDataAccessType {
    AccessServed = 0,
    AccessRawData = 1,
    AccessRemuxedTitle = 2
};

} // namespace Zida
