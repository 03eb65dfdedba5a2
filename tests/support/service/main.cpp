// Runs the service stand-in by hand:
//   vorn-service-standin [--port N] [--records N] [--catalogue FILE] [--version V] [--file-rate B]
//                        [--exit-with-parent 1]
// and serves a sample account until interrupted: N generated records, or
// the real content files a catalogue file describes (see ServiceCatalogue.h).
// --port 0 takes any free port; the URLs printed name the one in use.
// --version V makes its update-information document offer version V.
// --file-rate B sends content files at most B bytes a second, as over a slow line.
// --exit-with-parent 1 ends it when the process that started it ends, so a
// script killed without a chance to clean up leaves no stand-in behind.
#include "support/service/ServiceCatalogue.h"
#include "support/service/ServiceStandIn.h"

#include <Poco/Exception.h>
#include <Poco/NumberParser.h>

#include <sys/prctl.h>

#include <csignal>
#include <iostream>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    VornTest::ServiceStandIn::Options options;
    options.port = 8088;
    int records = 25;
    std::string catalogue;
    bool exitWithParent = false;
    std::string offeredVersion;
    Poco::UInt64 fileRate = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--port")
            options.port = static_cast<Poco::UInt16>(Poco::NumberParser::parseUnsigned(argv[i + 1]));
        else if (option == "--records")
            records = Poco::NumberParser::parse(argv[i + 1]);
        else if (option == "--catalogue")
            catalogue = argv[i + 1];
        else if (option == "--version")
            offeredVersion = argv[i + 1];
        else if (option == "--file-rate")
            fileRate = Poco::NumberParser::parseUnsigned64(argv[i + 1]);
        else if (option == "--exit-with-parent")
            exitWithParent = std::string(argv[i + 1]) == "1";
        else {
            std::cerr << "usage: " << argv[0] << " [--port N] [--records N] [--catalogue FILE] [--version V] [--file-rate B] [--exit-with-parent 1]\n";
            return 2;
        }
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    if (exitWithParent && (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() == 1))
        return 1;

    try {
        VornTest::ServiceStandIn standIn(options);
        standIn.editAccount([&](VornTest::ServiceAccount& account) {
            account = VornTest::ServiceAccount::sample(catalogue.empty() ? records : 0, standIn.rootURL());
            if (!catalogue.empty())
                VornTest::addCatalogue(account, catalogue, standIn.rootURL());
            account.requireAuthorization = true;
            account.offeredAppVersion = offeredVersion;
        });
        standIn.setFileRate(fileRate);
        const VornTest::ServiceAccount account = standIn.accountCopy();
        std::cout << "Service stand-in\n  API:   " << standIn.baseURL() << "\n  token: " << standIn.tokenURL();
        if (!offeredVersion.empty())
            std::cout << "\n  update: " << standIn.url("update/VornPlayer.xml");
        std::cout << "\n  user:  " << account.user << "\n  password: " << account.password
                  << "\n  records: " << account.content.size() << "\nStop with Ctrl+C." << std::endl;

        int received = 0;
        sigwait(&signals, &received);
    } catch (const Poco::Exception& error) {
        std::cerr << "vorn-service-standin: " << error.displayText() << std::endl;
        return 1;
    }
    return 0;
}
