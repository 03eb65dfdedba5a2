#pragma once

#include "net/JSONTreeHandler.h"
#include "net/ServiceContentRecord.h"

#include <Poco/JSON/Handler.h>

#include <deque>
#include <string>
#include <vector>

namespace Zida {

// Reads a page of the service's "content" answer (an array of records)
// straight into ServiceContentRecords while it is parsed: no JSON tree is
// built for the page, only for a value of unexpected shape under a key that
// is read (so that it converts as it would from the tree). Members nobody
// reads are skipped. On a catalogue of thousands of records the tree, its
// objects and their freeing were most of the load's time.
class ContentRecordsHandler : public Poco::JSON::Handler {
public:
    using Ptr = Poco::SharedPtr<ContentRecordsHandler>;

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
    // The number of records read; empty before a page was parsed.
    Poco::Dynamic::Var asVar() const override;

    // Whether the answer was an array; its elements in order.
    bool isList() const { return _isList; }
    std::deque<ServiceContentRecord>& records() { return _records; }

private:
    enum class Role { Page, Record, Tagging, List, Element, Skip, Capture };
    struct Frame {
        Role role;
        ServiceContentRecord::ListKind list;
    };
    using Shape = ServiceContentRecord::Shape;

    // A scalar in the current place, stored straight into the slot that
    // reads it (no Var in between: every Var is an allocation).
    template <typename T>
    void scalar(const T& v);
    // The slot for a scalar (or null) in the current place, after what the
    // place itself records of it; null when nobody reads it.
    Poco::Dynamic::Var* scalarSlot(bool isNull);
    // A container opening in the current place.
    void open(bool isObject);
    void close();
    // The list a key of the current record or tagging names, or null.
    ServiceContentRecord::List* listOf(const std::string& key, ServiceContentRecord::ListKind& kind);
    // Where the value of the current key goes, or null when nobody reads it.
    Poco::Dynamic::Var* slot();

    std::deque<ServiceContentRecord> _records;
    std::vector<Frame> _frames;
    std::string _key;
    bool _isList = false;
    bool _done = false;
    // An unexpected container under a read key, built as a tree.
    JSONTreeHandler _capture;
    Poco::Dynamic::Var* _captureSlot = nullptr;
};

} // namespace Zida
