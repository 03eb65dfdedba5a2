/*
 * Defines the defaulted VPMediaCtrl destructor out of line.
 */
#include "VPMediaCtrl.h"

VPMediaCtrl::~VPMediaCtrl() = default;
