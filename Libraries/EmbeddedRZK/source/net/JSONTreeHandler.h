#pragma once

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Handler.h>

#include <string>
#include <vector>

namespace Poco { namespace JSON { class Array; class Object; } }

namespace Zida {

// Builds the same tree of Poco::JSON objects, arrays and values as the
// framework's ParseHandler (key order not kept), for the service's replies.
// It keeps plain pointers to the open containers, where ParseHandler copies
// a Var of the innermost one for every value it adds: on a catalogue page
// of thousands of records those copies were a large share of the parse.
class JSONTreeHandler : public Poco::JSON::Handler {
public:
    void reset() override;
    void startObject() override;
    void endObject() override;
    void startArray() override;
    void endArray() override;
    void key(const std::string& k) override;
    void null() override;
    void value(int v) override;
    void value(unsigned v) override;
    void value(Poco::Int64 v) override;
    void value(Poco::UInt64 v) override;
    void value(const std::string& v) override;
    void value(double v) override;
    void value(bool v) override;
    Poco::Dynamic::Var asVar() const override;

private:
    // An open container: exactly one of the two is set. Owned by the
    // container around it, or by _result at the top.
    struct Open {
        Poco::JSON::Object* object;
        Poco::JSON::Array* array;
    };

    // A new container, added to the one around it (or the result).
    template <typename Container>
    Container* open();
    void close();
    void add(const Poco::Dynamic::Var& value);

    std::vector<Open> _open;
    std::string _key;
    Poco::Dynamic::Var _result;
};

} // namespace Zida
