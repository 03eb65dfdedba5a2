/*
 * Builds the value by copying the type and both texts.
 */
#include "manager/UserAction.h"

namespace Zida {

UserAction::UserAction(ActionType actionType, const std::string& text, const std::string& link)
    : type(actionType), message(text), url(link)
{
}

} // namespace Zida
