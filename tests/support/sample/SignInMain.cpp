// Signs an account in to a profile's catalogue before the application
// starts, the way the application's sign-in dialog would, and loads the
// account's catalogue into it:
//   vorn-sample-sign-in DATA_FOLDER SERVICE_URL TOKEN_URL USER PASSWORD [CONTENT_FOLDER]
// DATA_FOLDER is the application's local data folder (its ".DownloadStatus"
// folder is used); CONTENT_FOLDER the content folder the application's
// settings name, by default DATA_FOLDER's "Downloads": the downloads the
// catalogue keeps are taken up there and nowhere else. An account already
// signed in there is kept. Exits with 1 and the service's reason when the
// sign-in is refused, and with 1 at once when another program holds the
// catalogue. A damaged catalogue is set aside and rebuilt as the
// application does, and said so in the library's words.
#include "manager/ContentManager.h"
#include "manager/UserAction.h"

#include <Poco/Delegate.h>
#include <Poco/Exception.h>
#include <Poco/Path.h>

#include <atomic>
#include <iostream>
#include <string>

namespace {

std::atomic<bool> catalogueUnavailable{false};
// The library being started, whose tasks the sign-in waits for.
Zida::ContentManager* library = nullptr;

void onUserAction(const void*, const Zida::UserAction& action)
{
    if (action.type == Zida::UserAction::CatalogueRebuilt) {
        std::cerr << "vorn-sample-sign-in: " << action.message << std::endl;
    } else if (action.type == Zida::UserAction::CatalogueUnavailable) {
        std::cerr << "vorn-sample-sign-in: the library could not be opened: " << action.message << std::endl;
        catalogueUnavailable = true;
    } else if (action.type == Zida::UserAction::CatalogueLocked) {
        // The library's start waits until the other program lets go, and
        // the run before the application would wait with it, without a word.
        std::cerr << "vorn-sample-sign-in: another program holds the catalogue " << action.url
                  << "; end that program and start again" << std::endl;
        catalogueUnavailable = true;
        library->cancelAll();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6 && argc != 7) {
        std::cerr << "usage: " << argv[0] << " DATA_FOLDER SERVICE_URL TOKEN_URL USER PASSWORD [CONTENT_FOLDER]\n";
        return 2;
    }
    const Poco::Path data = Poco::Path::forDirectory(argv[1]);
    const Poco::Path content =
        argc == 7 ? Poco::Path::forDirectory(argv[6]) : Poco::Path(data).pushDirectory("Downloads");
    const std::string user = argv[4];
    try {
        Zida::ContentManager manager;
        library = &manager;
        manager.setStatusPath(Poco::Path(data).pushDirectory(".DownloadStatus").toString());
        manager.setContentPath(content.toString());
        manager.setServiceURL(argv[2]);
        manager.setTokenURL(argv[3]);
        manager.userActionRequired += Poco::delegate(&onUserAction);
        manager.activate();
        manager.waitForTasks();
        if (catalogueUnavailable)
            return 1;
        if (manager.doGetUserCredentials() != user) {
            manager.setUserCredentials(user, argv[5]);
            manager.update(true);
            manager.waitForTasks();
        }
        if (manager.doGetUserCredentials() != user) {
            std::cerr << "vorn-sample-sign-in: " << user << " is not signed in" << std::endl;
            return 1;
        }
    } catch (const Poco::Exception& error) {
        std::cerr << "vorn-sample-sign-in: " << error.displayText() << std::endl;
        return 1;
    }
    return 0;
}
