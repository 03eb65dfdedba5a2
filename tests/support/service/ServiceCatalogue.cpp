/*
 * Loads a JSON catalogue of real files into a ServiceAccount. Each item becomes a content record
 * plus entries in the account's download and picture maps, whose keys are the names that later
 * appear in request paths. File paths are resolved against the catalogue's folder and checked
 * while loading, so a missing file stops the load with an exception instead of showing up later as
 * a failed download.
 */
#include "support/service/ServiceCatalogue.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Path.h>

namespace VornTest {

namespace {

std::string besideCatalogue(const Poco::Path& folder, const std::string& name)
{
    const std::string path = Poco::Path(folder, name).toString();
    if (!Poco::File(path).exists())
        throw Poco::FileNotFoundException("Catalogue file missing", path);
    return path;
}

// A key that is left out gives an empty array, so the record carries its key either way.
Poco::JSON::Array::Ptr arrayOrEmpty(const Poco::JSON::Object::Ptr& item, const std::string& key)
{
    return item->has(key) ? item->getArray(key) : Poco::JSON::Array::Ptr(new Poco::JSON::Array);
}

} // namespace

void addCatalogue(ServiceAccount& account, const std::string& catalogueFile, const std::string& rootURL)
{
    Poco::FileInputStream in(catalogueFile);
    const Poco::JSON::Object::Ptr catalogue = Poco::JSON::Parser().parse(in).extract<Poco::JSON::Object::Ptr>();
    // Absolute, so the stored paths still hold if the working directory changes later.
    const Poco::Path folder = Poco::Path(catalogueFile).makeAbsolute().parent();
    const Poco::JSON::Array::Ptr items = catalogue->getArray("items");
    if (!items)
        throw Poco::DataFormatException("Catalogue without items", catalogueFile);
    for (const auto& entry : *items) {
        const Poco::JSON::Object::Ptr item = entry.extract<Poco::JSON::Object::Ptr>();
        // Numbering goes on from the records already there, and each pass adds one, so no index
        // comes twice.
        const int index = static_cast<int>(account.content.size());
        ServiceContent content =
            ServiceAccount::contentRecord(index, rootURL, Poco::Timestamp(), item->getValue<std::string>("contentType"));
        Poco::JSON::Object::Ptr record = content.record;
        record->set("Title", item->getValue<std::string>("title"));
        record->set("Description", item->optValue<std::string>("description", std::string()));
        std::string pictureURL;
        if (item->has("picture")) {
            const std::string picture = item->getValue<std::string>("picture");
            account.pictures[Poco::Path(picture).getFileName()] = besideCatalogue(folder, picture);
            pictureURL = rootURL + "pictures/" + Poco::Path(picture).getFileName();
        }
        record->set("PictureURL", pictureURL);
        Poco::JSON::Object::Ptr tagging = new Poco::JSON::Object;
        tagging->set("Year", std::to_string(item->optValue<int>("year", 0)));
        tagging->set("Entries", arrayOrEmpty(item, "people"));
        tagging->set("ChapterDetails", arrayOrEmpty(item, "chapters"));
        record->set("Tagging", tagging);
        record->set("DRM", false);

        // The key is the id as decimal text, the form in which it comes back in request paths.
        const std::string project = std::to_string(record->getValue<int>("ProjectID"));
        account.downloads[project] =
            ServiceDownload{besideCatalogue(folder, item->getValue<std::string>("file")), item->getValue<std::string>("fileType")};
        // Added last: an item that throws before this leaves no record, while the items before it
        // stay.
        account.content.push_back(content);
    }
}

} // namespace VornTest
