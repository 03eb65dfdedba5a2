// The other process of the local IPC tests.
//   hold <lock file> <socket file>
//     takes the lock and serves the socket, reports "ready <lock> <server>"
//     and every request as "got <topic> <data>", and ends when its input
//     ends: lock first, server last, as the application ends.
//   send <socket file> <topic> <data>
//     sends one request and ends with the reply's number as exit code.

#include "Platform/InstanceLock.h"
#include "Platform/LocalMessageClient.h"
#include "Platform/LocalMessageServer.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

namespace {

int hold(const std::string& lockPath, const std::string& socketPath)
{
    std::mutex output;
    auto lock = std::make_unique<Platform::InstanceLock>(lockPath);
    const auto lockState = lock->acquire();
    Platform::LocalMessageServer server(socketPath, [&output](const Platform::LocalMessage& message) {
        std::lock_guard<std::mutex> guard(output);
        std::cout << "got " << message.topic << " " << message.data << std::endl;
        return Platform::LocalReply::Executed;
    });
    const auto started = server.start();
    {
        std::lock_guard<std::mutex> guard(output);
        std::cout << "ready " << static_cast<int>(lockState) << " " << static_cast<int>(started) << std::endl;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    lock.reset();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "hold" && argc == 4)
        return hold(argv[2], argv[3]);
    if (mode == "send" && argc == 5) {
        Platform::LocalMessage message;
        message.topic = argv[3];
        message.data = argv[4];
        return static_cast<int>(Platform::sendLocalMessage(argv[2], message));
    }
    std::fprintf(stderr, "usage: local_ipc_child hold <lock> <socket> | send <socket> <topic> <data>\n");
    return 64;
}
