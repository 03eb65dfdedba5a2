/*
 * Gives the optional notifications empty bodies, so that a player overrides only those it acts on.
 */
#include "playback/NavHelperDelegate.h"

namespace Zida {

NavHelperDelegate::~NavHelperDelegate() = default;

void NavHelperDelegate::chapterChanged(int)
{
}

void NavHelperDelegate::buttonHintModeChanged(bool)
{
}

void NavHelperDelegate::changePlaybackPosition(int)
{
}

void NavHelperDelegate::choiceFailed(const std::string&)
{
}

} // namespace Zida
