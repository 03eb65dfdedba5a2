/*
 * Gives the media control's virtual destructor its single out-of-line definition.
 */
#include "Player/VPMediaCtrl.h"

VPMediaCtrl::~VPMediaCtrl() = default;
