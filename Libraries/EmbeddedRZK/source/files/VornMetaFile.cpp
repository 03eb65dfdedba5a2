/*
 * Reads a small XML file into name/value pairs and answers questions about them. loadUrl() checks
 * the scheme, reads a bounded amount and passes the text to loadData(), which checks the markup,
 * parses it and adds one pair per child element with content. The query methods work on the pairs
 * of the last load and supply defaults for absent ones.
 */
#include "files/VornMetaFile.h"

#include "files/XMLNumbers.h"
#include "net/URI.h"

#include <Poco/AutoPtr.h>
#include <Poco/Base64Encoder.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/Exception.h>
#include <Poco/FileStream.h>
#include <Poco/Path.h>
#include <Poco/XML/XMLException.h>
#include <Poco/String.h>

#include <algorithm>
#include <sstream>

namespace Zida {

namespace {

// A meta file holds a handful of short elements. These bounds keep a hostile
// medium from exhausting memory, and from nesting elements so deeply that
// the document tree cannot be built or released without running out of stack.
constexpr std::streamsize maxMetaFileSize = 1024 * 1024;
// Counted in "<" characters. Every nested element needs at least one, so this also bounds the
// depth.
constexpr std::ptrdiff_t maxMarkup = 10000;

} // namespace

const std::string VornMetaFile::VORN_VERSION_REQUIRED = "VersionNeeded";
const std::string VornMetaFile::VORN_ACTION = "Action";
const std::string VornMetaFile::VORN_DOWNLOAD_URL = "VornUrl";
const std::string VornMetaFile::VORN_CONTENT_ID = "ContentID";
const std::string VornMetaFile::VORN_FILENAME = "LocalFileName";
const std::string VornMetaFile::VORN_RETURN_URL = "ReturnUrl";
const std::string VornMetaFile::META_BASE_PATH = "MetaBasePath";
const std::string VornMetaFile::REPORT_DOWNLOAD_COMPLETE = "DownloadComplete";
const std::string VornMetaFile::ACTION_DOWNLOAD = "download";
const std::string VornMetaFile::ACTION_SHOW = "show";
const std::string VornMetaFile::ACTION_PLAY = "play";
const std::string VornMetaFile::ACTION_IMPORT = "import";
const std::string VornMetaFile::ACTION_STREAM = "stream";
const std::string VornMetaFile::ACTION_EXPORT = "export";
const std::string VornMetaFile::ACTION_BURN = "burn";

// The active method is bound to this object, which must stay alive until a started load has ended.
VornMetaFile::VornMetaFile()
    : loadUrlAsync(this, &VornMetaFile::loadUrl)
{
}

VornMetaFile::~VornMetaFile() = default;

void VornMetaFile::loadUrl(const std::string& location)
{
    URI uri(location);
    // Mapped to "http" so that the one test below refuses both schemes.
    if (uri.getScheme() == "vrtp")
        uri.setScheme("http");
    if (uri.getScheme() == "http")
        throw Poco::Exception("Unsupported URL scheme");

    Poco::FileInputStream in(location);
    // One byte more than allowed tells a file at the limit from a larger one
    // (or an endless one, such as a device a link on the medium points to).
    std::string xml(static_cast<std::size_t>(maxMetaFileSize) + 1, '\0');
    // A file shorter than the buffer ends the read early and sets the stream's fail state; that is
    // expected, and gcount() gives the real length. 1048576 bytes pass, 1048577 are refused.
    in.read(&xml[0], static_cast<std::streamsize>(xml.size()));
    xml.resize(static_cast<std::size_t>(in.gcount()));
    if (static_cast<std::streamsize>(xml.size()) > maxMetaFileSize)
        throw Poco::XML::XMLException("Meta file too large", location);
    // Must come before the base path is set, because loadData() clears all pairs. Setting it
    // afterwards also overrides a "MetaBasePath" element from the file itself.
    loadData(xml);

    set(META_BASE_PATH, Poco::Path(location).parent().toString());
}

void VornMetaFile::loadData(const std::string& xml)
{
    // Cleared before the checks, so a refused text leaves no pairs of an earlier load behind.
    clear();
    // Has to happen before parsing, since building the tree is what the limit guards.
    if (std::count(xml.begin(), xml.end(), '<') > maxMarkup)
        throw Poco::XML::XMLException("Meta file has too much markup");
    Poco::XML::DOMParser parser;
    Poco::AutoPtr<Poco::XML::Document> document = parser.parseString(xml);
    if (!document)
        throw Poco::NullPointerException("meta file document");

    // The root element must be the document's first node; something else in front of it, such as a
    // comment, gets the file refused.
    const Poco::XML::Node* root = document->firstChild();
    if (!root || root->nodeType() != Poco::XML::Node::ELEMENT_NODE || root->localName() != "MetaVornDVD")
        throw Poco::Exception("Invalid VornMetaFile");

    for (const Poco::XML::Node* child = root->firstChild(); child; child = child->nextSibling()) {
        // Elements without content add no pair, so "<Action/>" counts as missing and action()
        // gives "download". Repeated elements are all kept, and get() returns the first.
        if (child->nodeType() == Poco::XML::Node::ELEMENT_NODE && child->firstChild())
            add(child->nodeName(), child->firstChild()->getNodeValue());
    }
}

int VornMetaFile::requiredVersion() const
{
    if (!has(VORN_VERSION_REQUIRED))
        return 0;
    const std::string& text = get(VORN_VERSION_REQUIRED);
    int version = 0;
    if (!tryParseXMLInt(text, version))
        throw Poco::SyntaxException("Not a valid integer", text);
    return version;
}

// The reference points either into the stored pairs or to the static default, so it must not be
// kept across another load.
const std::string& VornMetaFile::action() const
{
    return has(VORN_ACTION) ? get(VORN_ACTION) : ACTION_DOWNLOAD;
}

bool VornMetaFile::isAction(const std::string& name) const
{
    // Case does not matter: "PLAY" in the file matches ACTION_PLAY.
    return Poco::icompare(action(), name) == 0;
}

std::string VornMetaFile::encodeBase64(const std::string& text)
{
    std::ostringstream out;
    Poco::Base64Encoder encoder(out);
    encoder.rdbuf()->setLineLength(72);
    encoder << text;
    // Writes the last incomplete group with its padding, so it must precede reading the result.
    encoder.close();
    return out.str();
}

} // namespace Zida
