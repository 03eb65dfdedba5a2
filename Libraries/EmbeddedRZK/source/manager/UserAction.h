#pragma once

#include <string>

namespace Zida {

// What the library asks of the user interface: a sign-in, a confirmation or
// an error message. A plain value, copied into every listener's call.
class UserAction {
public:
    enum ActionType {
        None = 0,
        SignInRequired = 1,
        SignInFailed = 2,
        ServiceError = 3,
        LocalStorageScanError = 4,
        SoftwareUpdateRequired = 5,
        CredentialsStored = 6,
        ShowSignIn = 7,
        ShowRegistration = 8,
        DownloadPausedOnMobileNetwork = 9,
        // The catalogue was damaged and a new one is built; the message says
        // so in plain words, the url is the damaged copy's path.
        CatalogueRebuilt = 10,
        // The library could not be opened; the message is the error's text.
        // The library is ready but empty, and nothing is loaded into it.
        CatalogueUnavailable = 11,
        // An unfinished download's data file was found damaged at the start
        // and deleted; the message says so in plain words, the url is the
        // content path the download had.
        DamagedDownloadDeleted = 12,
        // Another program holds a lock on the catalogue; the url is the
        // catalogue's path. The library stays initialising, or updating,
        // and goes on once the lock is let go.
        CatalogueLocked = 13
    };

    UserAction() = default;
    UserAction(ActionType type, const std::string& message, const std::string& url);

    ActionType type = None;
    std::string message;
    std::string url; // a link, or further text
};

} // namespace Zida
