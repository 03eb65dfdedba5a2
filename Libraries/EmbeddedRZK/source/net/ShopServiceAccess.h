#pragma once

namespace Zida {

class ContentHelperSOAP;

// What shop item lists need of the content manager's service access: a
// service client and a catalogue update. Kept apart from the lists so that
// they do not depend on how the manager signs in.
class ShopServiceAccess {
public:
    enum LoginType { SignedIn = 0, SignedInWhenPossible = 2 };

    virtual ~ShopServiceAccess() = default;
    // A new client owned by the caller. SignedIn without stored credentials
    // asks the user to sign in and gives null; SignedInWhenPossible gives an
    // anonymous client then. Errors of signing in are thrown.
    virtual ContentHelperSOAP* createContentHelper(LoginType login) = 0;
    // Starts a catalogue update when the manager is ready for one.
    virtual void update(bool flag) = 0;
};

} // namespace Zida
