#pragma once

namespace Poco {
class Exception;
}

namespace Zida {

// Whether a request's failure means that no answer came through: the server
// could not be reached, or the connection broke off or fell silent. An error
// status or a garbled answer comes from a server that is there.
bool noAnswerCame(const Poco::Exception& error);

} // namespace Zida
