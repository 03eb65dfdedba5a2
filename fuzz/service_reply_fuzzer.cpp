// libFuzzer target: the service's answers. The first input byte picks the
// reader, the rest is the answer's body. Bodies of the JSON API go through
// the request layer (its tree handler and error replies) and then to the
// reader that takes them: catalogue records, server-described dialog fields,
// shop items, shops and their category trees, news posts, user-data
// records. The token endpoint's answer and the streaming authorisation are
// read from the body as they arrive. Exceptions of the framework's family
// are the expected answer to damaged input; a crash, a sanitizer report or
// a runaway allocation is a bug.
#include "FuzzSupport.h"

#include "item/ContentItem.h"
#include "manager/AuthToken.h"
#include "manager/ContentManager.h"
#include "manager/DBTransaction.h"
#include "net/BlogPost.h"
#include "net/ContentHelperSOAP.h"
#include "net/SOAPObject.h"
#include "net/SOAPRequest.h"
#include "net/ShopItemCategory.h"
#include "net/ShopItemVendorWeb.h"
#include "net/ShopItems.h"
#include "net/ShopList.h"
#include "net/StreamingMediaInfo.h"
#include "net/WebDialogField.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace {

// The first input byte modulo ReaderCount picks one of these, so byte 23 means Shops, the same as
// byte 3. The order is part of the corpus format: inserting a reader gives stored inputs another
// meaning, and the seed writer keeps a matching list. ReaderCount has to stay last to be the
// number of readers. TokenAnswer and StreamingAuthorisation read the body directly, the others go
// through readAPIReply.
enum Reader {
    CatalogueRecord,
    DialogFields,
    ShopOffer,
    Shops,
    NewsPosts,
    UserData,
    ReplyValues,
    ServiceError,
    TokenAnswer,
    StreamingAuthorisation,
    ReaderCount
};

// Created on first use, shared by all inputs and never deleted, so no destructor runs at exit. It
// is needed to construct a request, whose reply readAPIReply then hands over directly.
Zida::SOAPObject& service()
{
    static Zida::SOAPObject* const object = new Zida::SOAPObject("http://127.0.0.1:9/api2/", "");
    return *object;
}

// extract throws if the result holds another type, so the caller checks the type first.
Poco::JSON::Object::Ptr resultObject(const Zida::SOAPRequest& request)
{
    return request.result.extract<Poco::JSON::Object::Ptr>();
}

// Each record has its own try block, so a damaged one does not keep the following ones from being
// read.
void readCatalogueRecords(const Zida::SOAPRequest& request)
{
    const Poco::JSON::Array::Ptr records = request.getResultArray();
    for (unsigned i = 0; records && i < records->size(); ++i) {
        try {
            // An element that is no object gives a null pointer. Dereferencing it throws a Poco
            // exception, caught below, which is why there is no check as in the other readers.
            Zida::ContentItem item(&fuzzCatalogue(), Zida::ContentItem::VideoArchive,
                                   *records->getObject(i));
            // The same record is applied again as an update, so the code for existing items runs
            // as well.
            item.updateWithServerData(*records->getObject(i));
        } catch (const Poco::Exception&) {
        }
    }
}

// Elements that are not objects are skipped. An exception from a field is not caught here and ends
// the whole input, in the entry function.
void readDialogFields(const Zida::SOAPRequest& request)
{
    const Poco::JSON::Array::Ptr fields = request.getParamArray("fieldItems");
    for (unsigned i = 0; fields && i < fields->size(); ++i) {
        const Poco::JSON::Object::Ptr object = fields->getObject(i);
        if (object)
            Zida::WebDialogField field(*object);
    }
}

void readShopOffer(const Zida::SOAPRequest& request)
{
    // Both are kept from run to run. The list holds the vendor's address, so the vendor is
    // declared first and outlives it.
    static Zida::ShopItemVendorWeb vendor;
    static Zida::ShopItems list(&vendor, nullptr, 0, 0, "");
    const Poco::JSON::Array::Ptr categories = request.getResultArray();
    for (unsigned i = 0; categories && i < categories->size(); ++i) {
        const Poco::JSON::Object::Ptr object = categories->getObject(i);
        if (!object)
            continue;
        // The pointer takes over the new category and releases it at the end of the round, even if
        // one of the calls below throws.
        Poco::AutoPtr<Zida::ShopItemCategory> category(new Zida::ShopItemCategory(&list, *object));
        category->updatePurchaseInformation(&vendor);
        for (const auto& item : category->items)
            item->getImageURLForSize(64);
    }
}

// The category trees are written through the transaction's session, so they vanish with it when
// the function is left, also by an exception.
void readShops(const Zida::SOAPRequest& request)
{
    Zida::ContentManager& manager = fuzzCatalogue();
    Zida::ShopList shops(manager, false);
    // Never committed: the catalogue stays small from run to run.
    Zida::DBTransaction transaction(manager);
    const Poco::JSON::Array::Ptr reply = request.getResultArray();
    for (unsigned i = 0; reply && i < reply->size(); ++i) {
        const Poco::JSON::Object::Ptr shop = reply->getObject(i);
        if (!shop)
            continue;
        const Zida::ShopInformation information = Zida::ShopList::shopOf(*shop, {});
        information.url();
        // A shop without categories is valid: its information has been read by then, and only the
        // database step is left out.
        const Poco::JSON::Array::Ptr categories = shop->getArray("categories");
        if (categories)
            shops.updateShopCategories(transaction.session(), information.shopId, 0, *categories);
    }
}

// Elements are passed on whatever their type, unlike in the other loops. The fixed timestamp keeps
// a run independent of the clock.
void readNewsPosts(const Zida::SOAPRequest& request)
{
    const Poco::JSON::Array::Ptr posts = request.getResultArray();
    for (unsigned i = 0; posts && i < posts->size(); ++i)
        Zida::BlogPost::fromJSON(posts->get(i), Poco::Timestamp(0));
}

// Asks for each name in five types. The first call that throws skips the remaining ones for that
// name, and the loop goes on with the next name.
void readReplyValues(const Zida::SOAPRequest& request)
{
    for (const char* name : {"", "url", "message", "status", "token"}) {
        try {
            request.getParam(name);
            request.getParamInt(name);
            request.getParamBool(name);
            request.getParamArray(name);
            request.getParamObj(name);
        } catch (const Poco::Exception&) {
        }
    }
    // The names are listed only for an object result, as resultObject would throw for an array or
    // a plain value.
    if (request.result.type() == typeid(Poco::JSON::Object::Ptr))
        resultObject(request)->getNames();
}

// The request takes the reply before a reader looks at it, as the readers use only what it has
// parsed. The default branch serves both ReplyValues and ServiceError, which differ in the status
// passed in.
void readAPIReply(Reader reader, int status, const std::string& body)
{
    Zida::SOAPRequest request(service(), "operation", "GET");
    request.takeReply(status, "application/json; charset=utf-8", body, "Internal Server Error");
    switch (reader) {
    case CatalogueRecord: readCatalogueRecords(request); break;
    case DialogFields: readDialogFields(request); break;
    case ShopOffer: readShopOffer(request); break;
    case Shops: readShops(request); break;
    case NewsPosts: readNewsPosts(request); break;
    case UserData: Zida::ContentHelperSOAP::cloudDataOf(request); break;
    default: readReplyValues(request); break;
    }
}

} // namespace

// An empty input has no reader byte and is left out. A single byte is valid and gives an empty
// body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto reader = static_cast<Reader>(data[0] % ReaderCount);
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (reader) {
        case TokenAnswer: {
            Zida::AuthToken token;
            // The body's length chooses the status, so no further input byte is needed: odd is
            // 200, even is 400. Adding one byte to an input therefore switches between success and
            // failure.
            token.takeAnswer(body.size() % 2 ? 200 : 400, "Bad Request", body);
            break;
        }
        case StreamingAuthorisation: {
            std::istringstream in(body);
            Zida::StreamingMediaInfo information(in);
            // Resolving follows the parsing, because the base address comes from the same body as
            // the titles.
            for (const auto& title : information.titleURLs)
                information.makeAbsoluteURL(title.first);
            break;
        }
        case ServiceError:
            // Status 500 sends the body to the error handling of the request layer, while the
            // default branch below passes 200.
            readAPIReply(reader, 500, body);
            break;
        default:
            readAPIReply(reader, 200, body);
            break;
        }
    } catch (const Poco::Exception&) {
    }
    return 0;
}
