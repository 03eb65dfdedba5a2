#pragma once

#include "manager/ContentManager.h"

#include <memory>
#include <string>

namespace Zida {

// A service client for a server-described dialog: anonymous for the two
// password-reset dialogs (their user cannot sign in), signed in when an
// account is stored for all others. Null when the manager gives none.
std::unique_ptr<ContentHelperSOAP> createDialogClient(ContentManager& manager, const std::string& dialogName);

} // namespace Zida
