#pragma once

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Handler.h>

#include <cstdio>
#include <string>
#include <vector>

namespace VornTest {

// Writes down every call a JSON parser makes to its handler, with the
// overload it chose and every value exactly (doubles to the last bit), so
// that two parsers' calls for the same text can be compared.
class JSONCallLog : public Poco::JSON::Handler {
public:
    void reset() override { calls.clear(); }
    void startObject() override { calls.push_back("{"); }
    void endObject() override { calls.push_back("}"); }
    void startArray() override { calls.push_back("["); }
    void endArray() override { calls.push_back("]"); }
    void key(const std::string& k) override { calls.push_back("key " + k); }
    void null() override { calls.push_back("null"); }
    void value(int v) override { calls.push_back("int " + std::to_string(v)); }
    void value(unsigned v) override { calls.push_back("unsigned " + std::to_string(v)); }
    void value(Poco::Int64 v) override { calls.push_back("Int64 " + std::to_string(v)); }
    void value(Poco::UInt64 v) override { calls.push_back("UInt64 " + std::to_string(v)); }
    void value(const std::string& v) override { calls.push_back("string " + v); }
    void value(double v) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "double %a", v);
        calls.push_back(text);
    }
    void value(bool v) override { calls.push_back(v ? "true" : "false"); }
    Poco::Dynamic::Var asVar() const override { return static_cast<int>(calls.size()); }

    std::vector<std::string> calls;
};

} // namespace VornTest
