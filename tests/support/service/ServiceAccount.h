#pragma once

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/Timestamp.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace VornTest {

// One content record of the account with the fields the stand-in filters on.
struct ServiceContent {
    Poco::JSON::Object::Ptr record;
    std::string contentType;
    Poco::Timestamp modified;
    // The record as JSON text, made once when first sent, so large catalogues
    // are served quickly; clear it after changing the record.
    mutable std::string text;
};

// A content file the stand-in serves from disk, with byte ranges, below
// "files/<project>/", and the file type the "download" answer names for it.
struct ServiceDownload {
    std::string file;
    std::string fileType;
};

// One synchronised user-data or annotation record.
struct ServiceCloudRecord {
    std::string ID;
    std::string data;
    Poco::Timestamp date;
    std::string type;
};

// What the stand-in knows of one account. Plain data: tests fill it
// directly or start from sample().
struct ServiceAccount {
    std::string user{"reader@example.com"};
    std::string password{"correct horse"};
    // Tokens the token endpoint issues; calls other than check_version must
    // carry "Bearer " and the access token when requireAuthorization is set.
    std::string accessToken{"access-token-1"};
    std::string refreshToken{"refresh-token-1"};
    int expiresIn = 3600;
    bool requireAuthorization = false;
    // When set, every token issued replaces the previous pair: the old
    // access and refresh tokens stop working ("-2", "-3", ... follow "-1").
    bool rotateTokens = false;
    int tokenGeneration = 1;

    std::string versionStatus{"UpToDate"};
    std::string updateURL;

    std::vector<ServiceContent> content;
    // Records of withdrawn content: objects with "ProjectID".
    Poco::JSON::Array::Ptr invalidContent = new Poco::JSON::Array;
    std::vector<ServiceCloudRecord> cloudData;
    Poco::JSON::Array::Ptr shops = new Poco::JSON::Array;
    Poco::JSON::Array::Ptr subscriptions = new Poco::JSON::Array;
    Poco::JSON::Array::Ptr shopItems = new Poco::JSON::Array;
    Poco::JSON::Array::Ptr news = new Poco::JSON::Array;
    // Dialog name to the reply: "title", "iconURL", "buttonText", "fieldItems".
    std::map<std::string, Poco::JSON::Object::Ptr> dialogs;
    // Bodies of the dialogs sent back ("dialog", "deviceID", "fieldItems", ...).
    std::vector<Poco::JSON::Object::Ptr> dialogSubmissions;
    // Dialog name to the "message" its sending answers; a dialog not named
    // here is thanked for.
    std::map<std::string, std::string> dialogAnswers;
    // Action token to its "Name"/"Value" pairs.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> actionTokens;
    // Redeem code to the message of its success.
    std::map<std::string, std::string> redeemCodes;
    // Redeem code to the content its first redemption adds to the account,
    // modified at that moment.
    std::map<std::string, ServiceContent> redeemContent;
    // Registered device guids.
    std::vector<std::string> devices;
    // Support requests as their JSON bodies.
    std::vector<Poco::JSON::Object::Ptr> supportRequests;
    // Where "download" sends the client and the file type it names; an
    // empty address: the stand-in's own "files/<project>/<type>".
    std::string downloadURL;
    std::string downloadFileType{"zip"};
    // Content files by project id (decimal text); a project named here is
    // downloaded from the stand-in itself with the file type given here.
    std::map<std::string, ServiceDownload> downloads;
    // Pictures served from disk below "pictures/", by file name.
    std::map<std::string, std::string> pictures;
    // Web pages (news posts) served as HTML, by their path below the base.
    std::map<std::string, std::string> pages;
    // The version the update-information document "update/VornPlayer.xml"
    // offers; empty: the stand-in has no such document.
    std::string offeredAppVersion;
    // What "cast_token" hands out; empty: "cast-<project>-<device>".
    std::string castToken;

    // A content record with every key a catalogue item reads, for item
    // number `index` (0-based); its picture lies below pictureBase.
    static ServiceContent contentRecord(int index, const std::string& pictureBase,
        const Poco::Timestamp& modified = Poco::Timestamp(), const std::string& contentType = std::string());
    void addSampleContent(int count, const std::string& pictureBase);

    // An account with a few of everything: records, shops, news, dialogs,
    // subscriptions, an action token and a redeem code.
    static ServiceAccount sample(int contentCount, const std::string& pictureBase);

    // A shop as the "shops" operation sends it, without categories and icon.
    static Poco::JSON::Object::Ptr shopRecord(int id, const std::string& title, bool inAppPurchase);
    // A category of "shop_items" holding the given items; an item with its
    // licence options (type and price text each).
    static Poco::JSON::Object::Ptr shopItemCategory(int id, const std::string& title, Poco::JSON::Array::Ptr items);
    static Poco::JSON::Object::Ptr shopItem(const std::string& title, int projectID,
        const std::vector<std::pair<std::string, std::string>>& licences);
};

} // namespace VornTest
