/*
 * Counts the open holds of each thread and queues its callbacks while the count is above zero; the
 * destructor that brings it back to zero empties the queue.
 */
#include "manager/PublicationHold.h"

#include <Poco/Exception.h>
#include <Poco/Logger.h>

#include <exception>
#include <vector>

namespace Zida {

namespace {

thread_local int holdDepth = 0;
thread_local std::vector<std::function<void()>> waiting;

void run(const std::function<void()>& publication)
{
    // Called from a destructor, where an exception let through would end the program.
    try {
        publication();
    } catch (const Poco::Exception& error) {
        Poco::Logger::get("ContentManager").error("An observer failed: " + error.displayText());
    } catch (const std::exception& error) {
        Poco::Logger::get("ContentManager").error(std::string("An observer failed: ") + error.what());
    }
}

} // namespace

PublicationHold::PublicationHold()
{
    ++holdDepth;
}

PublicationHold::~PublicationHold()
{
    // With two nested holds the depth goes from 2 to 1 and then to 0, and only the last step
    // delivers.
    if (--holdDepth > 0)
        return;
    // A publication may publish again; with no hold open, that runs at once
    // and so in its place.
    std::vector<std::function<void()>> due;
    due.swap(waiting);
    for (const auto& publication : due)
        run(publication);
}

void PublicationHold::publish(std::function<void()> publication)
{
    if (holdDepth > 0)
        waiting.push_back(std::move(publication));
    else
        publication();
}

} // namespace Zida
