#pragma once

namespace Zida {
class ContentManager;
}

namespace VornTest {

class ServiceStandIn;
class TempDir;

// Makes a fresh manager ready against the stand-in, with its status and
// content folders below dir ("Status", "Downloads"), its catalogue open and
// its status Ready, as the start-up and activation leave it.
void readyOnStandIn(Zida::ContentManager& manager, const ServiceStandIn& standIn, const TempDir& dir);

} // namespace VornTest
