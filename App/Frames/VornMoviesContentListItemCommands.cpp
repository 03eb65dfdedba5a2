#include "Frames/VornMoviesContentList.h"

// The detail panel stays out of the window until its contents are built;
// the selection it will follow already reaches this point.
void VornMoviesContentList::UpdateItemCommands()
{
}
