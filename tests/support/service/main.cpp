// Runs the service stand-in by hand: vorn_service_standin [--port N] [--records N]
// and serves a sample account until interrupted.
#include "support/service/ServiceStandIn.h"

#include <Poco/NumberParser.h>

#include <csignal>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    VornTest::ServiceStandIn::Options options;
    options.port = 8088;
    int records = 25;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--port")
            options.port = static_cast<Poco::UInt16>(Poco::NumberParser::parseUnsigned(argv[i + 1]));
        else if (option == "--records")
            records = Poco::NumberParser::parse(argv[i + 1]);
        else {
            std::cerr << "usage: " << argv[0] << " [--port N] [--records N]\n";
            return 2;
        }
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    VornTest::ServiceStandIn standIn(options);
    standIn.editAccount([&](VornTest::ServiceAccount& account) {
        account = VornTest::ServiceAccount::sample(records, standIn.rootURL());
        account.requireAuthorization = true;
    });
    const VornTest::ServiceAccount account = standIn.accountCopy();
    std::cout << "Service stand-in\n  API:   " << standIn.baseURL() << "\n  token: " << standIn.tokenURL()
              << "\n  user:  " << account.user << "\n  password: " << account.password << "\n  records: " << records
              << "\nStop with Ctrl+C." << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    return 0;
}
