#include "item/BookmarkList.h"

#include "files/SimpleXMLDoc.h"
#include "files/XMLDoc.h"
#include "files/XMLEnum.h"
#include "files/XMLNode.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/Exception.h>
#include <Poco/NumberFormatter.h>
#include <Poco/TextIterator.h>
#include <Poco/UTF8Encoding.h>

#include <sstream>

namespace Zida {

namespace {

bool isUTF8(const std::string& text)
{
    Poco::UTF8Encoding utf8;
    for (Poco::TextIterator it(text, utf8), end(text); it != end; ++it)
        if (*it < 0)
            return false;
    return true;
}

} // namespace

void BookmarkList::load(const std::string& text)
{
    if (text.empty())
        return;
    std::istringstream in(text);
    load(in);
}

void BookmarkList::load(std::istream& in)
{
    const XMLDoc document(in);
    std::vector<Bookmark> loaded;
    for (XMLEnum bookmarks(document, "/Bookmarks/Bookmark"); !bookmarks.done(); bookmarks.next()) {
        Bookmark bookmark(bookmarks.getInt("Position", -1), bookmarks.getInt("Chapter", -1));
        bookmark.title = bookmarks.get("Title");
        bookmark.setDataFromString(bookmarks.get("Data"));
        loaded.push_back(bookmark);
    }
    insert(end(), loaded.begin(), loaded.end());
}

void BookmarkList::save(std::ostream& out) const
{
    const SimpleXMLDoc document("<Bookmarks/>");
    Poco::XML::Document* dom = document.document();
    Poco::XML::Element* root = dom->documentElement();
    for (const Bookmark& bookmark : *this) {
        // A text that is not UTF-8 would be written as it is and make the
        // whole stored list unreadable; refuse it here instead.
        if (!isUTF8(bookmark.title) || !isUTF8(bookmark.dataAsString()))
            throw Poco::DataFormatException("bookmark text is not UTF-8");
        Poco::AutoPtr<Poco::XML::Element> element = dom->createElement("Bookmark");
        setChildNodeValue(element, "Title", bookmark.title);
        setChildNodeValue(element, "Data", bookmark.dataAsString());
        setChildNodeValue(element, "Chapter", Poco::NumberFormatter::format(bookmark.chapter));
        setChildNodeValue(element, "Position", Poco::NumberFormatter::format(bookmark.position));
        root->appendChild(element);
    }
    document.saveToStream(out, false);
}

std::string BookmarkList::toString() const
{
    std::ostringstream out;
    save(out);
    return out.str();
}

} // namespace Zida
