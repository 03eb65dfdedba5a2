#include "net/CheckedHTTPResponse.h"

#include <Poco/Ascii.h>
#include <Poco/Net/NetException.h>

#include <streambuf>
#include <string>
#include <utility>

namespace Zida {

namespace {

// More white space before the status code than this is no answer.
constexpr std::size_t longestLead = 4096;
// One character more than the framework takes as a version.
constexpr std::size_t longestVersion = 9;
// The highest value of the framework's status enumeration.
constexpr int highestKnownStatus = 511;

// The given text first, then what the stream behind it holds.
class PrefixedStreamBuf : public std::streambuf {
public:
    PrefixedStreamBuf(std::string prefix, std::streambuf& rest)
        : prefix(std::move(prefix))
        , rest(rest)
    {
        setg(this->prefix.data(), this->prefix.data(), this->prefix.data() + this->prefix.size());
    }

protected:
    int_type underflow() override { return gptr() < egptr() ? traits_type::to_int_type(*gptr()) : rest.sgetc(); }
    int_type uflow() override
    {
        if (gptr() < egptr()) {
            const int_type c = traits_type::to_int_type(*gptr());
            gbump(1);
            return c;
        }
        return rest.sbumpc();
    }

private:
    std::string prefix;
    std::streambuf& rest;
};

// What the framework reads of a status line up to the character after the
// status code, read the same way (white space, the version, white space,
// up to three characters), with the code checked: one of 512 to 599 is
// written as the x00 code of its class.
std::string checkedStatusStart(std::istream& in)
{
    constexpr int eof = std::char_traits<char>::eof();
    std::string start;
    int c = in.get();
    const auto take = [&] {
        start += static_cast<char>(c);
        c = in.get();
    };
    while (c != eof && Poco::Ascii::isSpace(c) && start.size() < longestLead)
        take();
    for (std::size_t n = 0; c != eof && !Poco::Ascii::isSpace(c) && n < longestVersion; ++n)
        take();
    while (c != eof && Poco::Ascii::isSpace(c) && start.size() < 2 * longestLead)
        take();
    const std::size_t codeAt = start.size();
    while (c != eof && !Poco::Ascii::isSpace(c) && start.size() - codeAt <= 3)
        take();
    const std::string code = start.substr(codeAt);
    if (code.size() != 3 || code[0] < '1' || code[0] > '5' || !Poco::Ascii::isDigit(code[1]) ||
        !Poco::Ascii::isDigit(code[2]))
        throw Poco::Net::MessageException("Invalid HTTP status code", code);
    if (std::stoi(code) > highestKnownStatus)
        start.replace(codeAt + 1, 2, "00");
    if (c != eof)
        start += static_cast<char>(c);
    return start;
}

} // namespace

void CheckedHTTPResponse::read(std::istream& in)
{
    // An empty answer stays the framework's to report (no message at all).
    if (in.peek() == std::char_traits<char>::eof()) {
        HTTPResponse::read(in);
        return;
    }
    PrefixedStreamBuf joined(checkedStatusStart(in), *in.rdbuf());
    std::istream joinedIn(&joined);
    HTTPResponse::read(joinedIn);
}

} // namespace Zida
