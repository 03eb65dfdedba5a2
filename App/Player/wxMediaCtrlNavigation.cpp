/*
 * Supplies an empty chapter title for navigations that have none.
 */
#include "Player/wxMediaCtrlNavigation.h"

wxString wxMediaCtrlNavigation::GetChapterTitle(int, int) const
{
    return wxString();
}
