/*
 * Hit test and centre distance; with x 10 and width 5, contains accepts 10 to 14, so touching
 * buttons never share pixels.
 */
#include "playback/RemuxNavButton.h"

#include <cmath>

namespace Zida {

bool RemuxNavButton::contains(int px, int py) const
{
    return x <= px && px < x + width && y <= py && py < y + height;
}

int RemuxNavButton::distance(int px, int py) const
{
    const double dx = double(px) - double(x + width / 2);
    const double dy = double(py) - double(y + height / 2);
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

} // namespace Zida
