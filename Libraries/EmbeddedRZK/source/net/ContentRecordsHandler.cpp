/*
 * Turns the parser's events into records by keeping a stack with one frame per open container,
 * whose role says what the next value means. The start callbacks go through open(), which pushes a
 * frame, and the end callbacks through close(), which pops it; scalars and nulls find their target
 * through scalarSlot(). A place is worked out from the top frame, the last key and the last
 * record. While a Capture frame is on top, events go to the tree handler instead. Once a top-level
 * container has closed, a further one is skipped until reset().
 */
#include "net/ContentRecordsHandler.h"

namespace Zida {

void ContentRecordsHandler::reset()
{
    _records.clear();
    _frames.clear();
    _key.clear();
    _isList = false;
    _done = false;
    _capture.reset();
    _captureSlot = nullptr;
}

// Needs an open frame, and for the keyed roles a current record; the other roles have no keyed
// values and give null.
Poco::Dynamic::Var* ContentRecordsHandler::slot()
{
    const Frame& frame = _frames.back();
    switch (frame.role) {
    case Role::Record:
        return _records.back().recordValue(_key);
    case Role::Tagging:
        return _records.back().taggingValue(_key);
    case Role::Element:
        return ServiceContentRecord::elementValue(
            frame.list, _records.back().list(frame.list).elements.back(), _key);
    default:
        return nullptr;
    }
}

// Sets kind only on a match, so a caller may read it only when the result is not null.
ServiceContentRecord::List* ContentRecordsHandler::listOf(const std::string& key, ServiceContentRecord::ListKind& kind)
{
    const Role role = _frames.back().role;
    ServiceContentRecord& record = _records.back();
    if (role == Role::Record && key == "Categories")
        kind = ServiceContentRecord::ListKind::Categories;
    else if (role == Role::Tagging && key == "Entries")
        kind = ServiceContentRecord::ListKind::Entries;
    else if (role == Role::Tagging && key == "ChapterDetails")
        kind = ServiceContentRecord::ListKind::ChapterDetails;
    else
        return nullptr;
    return &record.list(kind);
}

Poco::Dynamic::Var* ContentRecordsHandler::scalarSlot(bool isNull)
{
    if (_frames.empty())
        return nullptr; // a lone value: no list
    const Frame frame = _frames.back();
    switch (frame.role) {
    case Role::Page:
        // An element that is no object still takes its place: [5, {}] gives two records, the first
        // with isObject false.
        _records.emplace_back().isObject = false;
        return nullptr;
    case Role::List:
        _records.back().list(frame.list).elements.emplace_back();
        return nullptr;
    case Role::Skip:
    case Role::Capture:
        return nullptr;
    default:
        break;
    }
    if (Poco::Dynamic::Var* target = slot())
        return target;
    ServiceContentRecord::ListKind kind;
    if (ServiceContentRecord::List* list = listOf(_key, kind)) {
        *list = ServiceContentRecord::List();
        list->shape = isNull ? Shape::Missing : Shape::Other;
    } else if (frame.role == Role::Record && _key == "Tagging") {
        _records.back().Tagging = isNull ? Shape::Missing : Shape::Other;
    }
    return nullptr;
}

template <typename T>
void ContentRecordsHandler::scalar(const T& v)
{
    // Captured values must be caught here, because scalarSlot() gives null for a Capture frame and
    // the value would be lost.
    if (!_frames.empty() && _frames.back().role == Role::Capture)
        _capture.value(v);
    else if (Poco::Dynamic::Var* target = scalarSlot(false))
        *target = v;
}

void ContentRecordsHandler::open(bool isObject)
{
    if (_frames.empty()) {
        // A second top-level container clears the flag even if it is an array, and its Skip frame
        // keeps its content out of the records.
        _isList = !isObject && !_done;
        _frames.push_back({_isList ? Role::Page : Role::Skip, {}});
        return;
    }
    const Frame frame = _frames.back();
    Role role = Role::Skip;
    ServiceContentRecord::ListKind kind = frame.list;
    switch (frame.role) {
    case Role::Capture:
        if (isObject)
            _capture.startObject();
        else
            _capture.startArray();
        role = Role::Capture;
        break;
    case Role::Skip:
        break;
    case Role::Page:
        _records.emplace_back().isObject = isObject;
        role = isObject ? Role::Record : Role::Skip;
        break;
    case Role::List:
        _records.back().list(kind).elements.emplace_back().isObject = isObject;
        role = isObject ? Role::Element : Role::Skip;
        break;
    default:
        if (Poco::Dynamic::Var* target = slot()) {
            // The pointer stays valid until close() uses it, as no record or element is added
            // while capturing.
            _captureSlot = target;
            if (isObject)
                _capture.startObject();
            else
                _capture.startArray();
            role = Role::Capture;
        } else if (ServiceContentRecord::List* list = listOf(_key, kind)) {
            *list = ServiceContentRecord::List();
            list->shape = isObject ? Shape::Other : Shape::Container;
            list->elements.reserve(4); // lists are short: few copies of their values
            role = isObject ? Role::Skip : Role::List;
        } else if (frame.role == Role::Record && _key == "Tagging") {
            ServiceContentRecord& record = _records.back();
            record.Tagging = isObject ? Shape::Container : Shape::Other;
            // A repeated Tagging key starts afresh, so nothing read under the earlier one is left.
            record.Year = Poco::Dynamic::Var();
            record.Entries = ServiceContentRecord::List();
            record.ChapterDetails = ServiceContentRecord::List();
            role = isObject ? Role::Tagging : Role::Skip;
        }
    }
    // An Element frame inherits the kind of its List frame, which slot() needs to find the
    // element's list.
    _frames.push_back({role, kind});
}

void ContentRecordsHandler::close()
{
    if (_frames.empty())
        return;
    const Role role = _frames.back().role;
    _frames.pop_back();
    if (role == Role::Capture) {
        // The container's end reaches the tree handler as either kind.
        _capture.endObject();
        // A capture starts below a keyed frame, so the stack is not empty here. For [[1]] under a
        // read key, the inner end leaves a Capture frame on top and the outer one stores the tree.
        if (_frames.back().role != Role::Capture) {
            *_captureSlot = _capture.asVar();
            _capture.reset();
            _captureSlot = nullptr;
        }
    }
    if (_frames.empty())
        _done = true;
}

void ContentRecordsHandler::startObject()
{
    open(true);
}

void ContentRecordsHandler::endObject()
{
    close();
}

void ContentRecordsHandler::startArray()
{
    open(false);
}

void ContentRecordsHandler::endArray()
{
    close();
}

void ContentRecordsHandler::key(const std::string& k)
{
    if (!_frames.empty() && _frames.back().role == Role::Capture)
        _capture.key(k);
    else
        _key = k;
}

void ContentRecordsHandler::null()
{
    if (!_frames.empty() && _frames.back().role == Role::Capture)
        _capture.null();
    else if (Poco::Dynamic::Var* target = scalarSlot(true))
        *target = Poco::Dynamic::Var();
}

void ContentRecordsHandler::value(int v)
{
    scalar(v);
}

void ContentRecordsHandler::value(unsigned v)
{
    scalar(v);
}

void ContentRecordsHandler::value(Poco::Int64 v)
{
    scalar(v);
}

void ContentRecordsHandler::value(Poco::UInt64 v)
{
    scalar(v);
}

void ContentRecordsHandler::value(const std::string& v)
{
    scalar(v);
}

void ContentRecordsHandler::value(double v)
{
    scalar(v);
}

void ContentRecordsHandler::value(bool v)
{
    scalar(v);
}

Poco::Dynamic::Var ContentRecordsHandler::asVar() const
{
    return Poco::Dynamic::Var(_records.size());
}

} // namespace Zida
