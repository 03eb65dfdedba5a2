/*
 * Hands the toolkit a new WholeMessagesLog as its log target.
 */
#include "Shell/VornAppTraits.h"

#include "Shell/WholeMessagesLog.h"

wxLog* VornAppTraits::CreateLogTarget()
{
    return new WholeMessagesLog;
}
