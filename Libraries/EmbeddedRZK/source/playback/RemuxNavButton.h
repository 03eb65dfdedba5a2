#pragma once

namespace Zida {

// One button of the shown DVD menu, in picture pixels.
struct RemuxNavButton {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool contains(int px, int py) const;
    // Distance from the point to the button's centre, truncated.
    int distance(int px, int py) const;
};

} // namespace Zida
