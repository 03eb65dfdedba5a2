/*
 * Turns service operations into SOAPRequest calls: a method names the operation and its HTTP verb,
 * adds the parameters, executes the request and takes any results from the reply. The same request
 * object carries both directions, so results can be read only after execution. Methods returning a
 * SOAPRequest pointer hand the object, with its reply, to the caller, who must delete it; the
 * others let the request go when they return. SyncCloudData carries the records of
 * UserData::exchange out and back, and cloudDataOf decodes the answer.
 */
#include "net/ContentHelperSOAP.h"

#include "net/JSONListLength.h"
#include "net/ISO8601.h"
#include "net/SOAPRequest.h"
#include "net/ShareInformation.h"

#include <Poco/DateTime.h>
#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/Dynamic/Struct.h>
#include <Poco/JSON/Array.h>

#include <memory>
#include <optional>

namespace Zida {

// This and the strings below are set up during static initialisation, so the constructor of a
// static object in another source file must not rely on them.
const std::string ContentHelperSOAP_DefaultEndPoint = "https://device.vorn-media.example/api2/";

const std::string ContentHelperSOAP::SOAP_NAMESPACE = "http://service.vorn-media.example/";

const std::string ContentHelperSOAP::ContentTypeUnknown = "Unknown";
const std::string ContentHelperSOAP::ContentTypevornDVD = "vornDVD";
const std::string ContentHelperSOAP::ContentTypeSilverlight = "Silverlight";
const std::string ContentHelperSOAP::ContentTypeWebProject = "WebProject";
const std::string ContentHelperSOAP::ContentTypeSoftware = "Software";
const std::string ContentHelperSOAP::ContentTypeAudioCollection = "AudioCollection";
const std::string ContentHelperSOAP::ContentTypePhysisch = "Physisch";
const std::string ContentHelperSOAP::ContentTypevornPackagePDF = "vornPackagePDF";
const std::string ContentHelperSOAP::ContentTypevornPackageHTML = "vornPackageHTML";
const std::string ContentHelperSOAP::ContentTypeProjectCollection = "ProjectCollection";
const std::string ContentHelperSOAP::ContentTypevornDVD_HD = "vornDVD_HD";
const std::string ContentHelperSOAP::ContentTypeSmartTV_Video = "SmartTV_Video";
const std::string ContentHelperSOAP::ContentTypeSmartTV_Audio = "SmartTV_Audio";
const std::string ContentHelperSOAP::ContentTypeProjectBased = "ProjectBased";
const std::string ContentHelperSOAP::ContentTypeeBook = "eBook";
// Unlike the content types above, this text is not the tail of the constant's name, so one cannot
// be derived from the other.
const std::string ContentHelperSOAP::ContentTypeVR = "vornDVD_VR";

const std::string ContentHelperSOAP::VendorTypeiTunes = "iTunes";
const std::string ContentHelperSOAP::VendorTypeGooglePlay = "GooglePlay";
const std::string ContentHelperSOAP::VendorTypeWeb = "Web";

const std::string ContentHelperSOAP::DialogRegister = "Register";
const std::string ContentHelperSOAP::DialogUnlock = "Unlock";
const std::string ContentHelperSOAP::DialogRequestResetPassword = "RequestResetPassword";
const std::string ContentHelperSOAP::DialogExecuteResetPassword = "ExecuteResetPassword";

const std::string ContentHelperSOAP::lutUnknown = "lutUnknown";
const std::string ContentHelperSOAP::lutMovie = "lutMovie";
const std::string ContentHelperSOAP::lutTrailer = "lutTrailer";
const std::string ContentHelperSOAP::lutSoftware = "lutSoftware";
const std::string ContentHelperSOAP::lutMobileMovie = "lutMobileMovie";
const std::string ContentHelperSOAP::lutMobileTrailer = "lutMobileTrailer";
const std::string ContentHelperSOAP::lutAudioCollection = "lutAudioCollection";
const std::string ContentHelperSOAP::lutAudioCollectionPreview = "lutAudioCollectionPreview";
const std::string ContentHelperSOAP::lutDVD = "lutDVD";
const std::string ContentHelperSOAP::lutVornPackage = "lutVornPackage";
const std::string ContentHelperSOAP::lutVornPackagePreview = "lutVornPackagePreview";
const std::string ContentHelperSOAP::lutMovieHD = "lutMovieHD";
const std::string ContentHelperSOAP::lutMovieSmartTV = "lutMovieSmartTV";
const std::string ContentHelperSOAP::lutAudioSmartTV = "lutAudioSmartTV";
const std::string ContentHelperSOAP::lutMovieSmartTV_HD = "lutMovieSmartTV_HD";
const std::string ContentHelperSOAP::lutEPub = "lutEPub";
const std::string ContentHelperSOAP::lutMovieVR = "lutMovieVR";

const std::string ContentHelperSOAP::LicenseTypePlay = "Play";

const std::string ContentHelperSOAP::ReportStatusUnknown = "Unknown";
const std::string ContentHelperSOAP::ReportStatusCancel = "Cancel";
const std::string ContentHelperSOAP::ReportStatusFailed = "Failed";
const std::string ContentHelperSOAP::ReportStatusComplete = "Complete";
const std::string ContentHelperSOAP::ReportStatusSpeed = "Speed";

const std::string ContentHelperSOAP::ShareNone = "ShareNone";
const std::string ContentHelperSOAP::ShareSocial = "ShareSocial";

const std::string ContentHelperSOAP::VersionUpToDate = "UpToDate";
const std::string ContentHelperSOAP::VersionOutOfDate = "OutOfDate";
const std::string ContentHelperSOAP::VersionIncompatible = "Incompatible";

// User marks the named values of table UserData. Annotation marks a project's annotations, and the
// record's ID is then the project number.
const std::string ContentHelperSOAP::CloudDataTypeUser = "User";
const std::string ContentHelperSOAP::CloudDataTypeAnnotation = "Annotation";

namespace {

const char* const GET = "GET";
const char* const POST = "POST";

// Applied to outgoing and incoming records alike, so an empty type means User in both directions
// and received records always carry a type.
std::string cloudDataType(const std::string& type)
{
    return type.empty() ? ContentHelperSOAP::CloudDataTypeUser : type;
}

// The framework's parser takes almost any text and makes some date of it;
// a record's date must really be one.
// Present and not null, as text.
std::string requiredText(const Poco::JSON::Object::Ptr& object, const std::string& key)
{
    // A missing member or a JSON null yields an empty Var, whose conversion throws. A number is
    // accepted and becomes its text, so 4711 gives "4711".
    return object->get(key).convert<std::string>();
}

Poco::JSON::Object::Ptr elementObject(const Poco::JSON::Array::Ptr& array, unsigned int index)
{
    // extract() does not convert: an element that is not an object throws instead of giving a null
    // pointer.
    return array->get(index).extract<Poco::JSON::Object::Ptr>();
}

} // namespace

// An empty address selects the default end point, so callers without a setting of their own can
// pass an empty string.
ContentHelperSOAP::ContentHelperSOAP(const std::string& url)
    : SOAPObject(url.empty() ? ContentHelperSOAP_DefaultEndPoint : url, SOAP_NAMESPACE)
{
}

std::string ContentHelperSOAP::CheckVersionEx(Poco::Timestamp& serverTime, std::string& status)
{
    SOAPRequest request(*this, "check_version", GET);
    request.execute();
    status = request.getParam("status");
    // Filled in on the request object itself rather than read as a reply parameter, hence copied
    // after execute().
    serverTime = request.serverTime;
    return request.getParam("url");
}

void ContentHelperSOAP::Login(const std::string&, const std::string&)
{
    // Neither argument goes into the request. Nothing is returned either, so a failure can reach
    // the caller only as an exception.
    SOAPRequest request(*this, "login", GET);
    request.execute();
}

namespace {

// Builds the request without executing it, because its two callers differ there: GetContent runs
// it normally, GetContentPage keeps the reply's text.
std::unique_ptr<SOAPRequest> contentRequest(SOAPObject& service, const std::vector<std::string>& contentTypes,
    int startIndex, int endIndex, const Poco::Timestamp& newerThen)
{
    auto request = std::make_unique<SOAPRequest>(service, "content", POST);
    request->addParam("contentTypes", contentTypes);
    request->addParam("startIndex", startIndex);
    request->addParam("endIndex", endIndex);
    request->addParam("newerThen", newerThen);
    return request;
}

} // namespace

SOAPRequest* ContentHelperSOAP::GetContent(const std::vector<std::string>& contentTypes, int startIndex,
    int endIndex, const Poco::Timestamp& newerThen, int, int, int&)
{
    // The unique_ptr owns the request until release(), so an exception from execute() does not
    // leak it. The unnamed arguments are not sent, and the int reference is never written, so
    // callers must not expect a count in it.
    auto request = contentRequest(*this, contentTypes, startIndex, endIndex, newerThen);
    request->execute();
    return request.release();
}

ContentPage ContentHelperSOAP::GetContentPage(
    const std::vector<std::string>& contentTypes, int startIndex, int endIndex, const Poco::Timestamp& newerThen)
{
    const auto request = contentRequest(*this, contentTypes, startIndex, endIndex, newerThen);
    // The reply is kept as text and only the length of its record list is determined here; the
    // page receives both.
    request->executeKeepingReply();
    const std::optional<std::size_t> length = JSONListLength::of(request->reply);
    // Tests whether a length was found, not whether it is zero: an empty list gives a valid page
    // of length 0, a reply without a list throws.
    if (!length)
        throw Poco::DataFormatException("Content reply without a record list");
    // The text is moved, not copied, so its length has to be taken beforehand and the request's
    // reply must not be used afterwards.
    return ContentPage(std::move(request->reply), *length);
}

SOAPRequest* ContentHelperSOAP::GetInvalidContent(
    const std::vector<std::string>& contentTypes, const Poco::Timestamp& newerThen)
{
    auto request = std::make_unique<SOAPRequest>(*this, "invalid_content", POST);
    request->addParam("contentTypes", contentTypes);
    request->addParam("newerThen", newerThen);
    // An exception here destroys the request; only a completed one is released to the caller.
    request->execute();
    return request.release();
}

SOAPRequest* ContentHelperSOAP::GetShopsEx(const std::string&)
{
    auto request = std::make_unique<SOAPRequest>(*this, "shops", GET);
    request->execute();
    return request.release();
}

SOAPRequest* ContentHelperSOAP::GetSubscriptions()
{
    auto request = std::make_unique<SOAPRequest>(*this, "subscriptions", GET);
    request->execute();
    return request.release();
}

ShareInformation* ContentHelperSOAP::GetShareInformation(
    const std::string& shareType, unsigned long projectID, const std::string&, int rating)
{
    SOAPRequest request(*this, "share_info", GET);
    request.addParam("shareType", shareType);
    request.addParam("projectID", projectID);
    request.addParam("rating", rating);
    request.execute();
    // The caller owns the returned object. It is built from five reply values read out here, so it
    // does not depend on the request, which ends with this method.
    return new ShareInformation(request.getParam("url"), request.getParam("imageURL"),
        request.getParam("defaultText"), request.getParam("defaultSubject"), request.getParam("postURL"));
}

std::string ContentHelperSOAP::GetDownload(unsigned long projectID, const std::string& localUploadType,
    int screenSize, const std::string& licenseType, std::string& fileType, Poco::JSON::Object::Ptr& downloadInfos)
{
    SOAPRequest request(*this, "download", POST);
    request.addParam("projectID", projectID);
    request.addParam("localUploadType", localUploadType);
    request.addParam("screenSize", screenSize);
    request.addParam("licenseType", licenseType);
    request.execute();
    // The reference arguments are assigned only after the request has succeeded; when execute()
    // throws, they keep what the caller had in them.
    fileType = request.getParam("fileType");
    downloadInfos = request.getParamObj("downloadInfos");
    return request.getParam("url");
}

std::string ContentHelperSOAP::GetCastToken(unsigned long projectID, unsigned long deviceId)
{
    SOAPRequest request(*this, "cast_token", GET);
    request.addParam("deviceId", deviceId);
    request.addParam("projectID", projectID);
    request.execute();
    return request.getParam("token");
}

int ContentHelperSOAP::Report(unsigned long projectID, const std::string& localUploadType,
    unsigned int downloadSize, const std::string& machineName, const std::string& guid, const std::string& status,
    unsigned int speed, const std::string& url, Poco::JSON::Object::Ptr& downloadInfos)
{
    SOAPRequest request(*this, "report", POST);
    request.addParam("projectID", projectID);
    request.addParam("localUploadType", localUploadType);
    request.addParam("downloadSize", downloadSize);
    request.addParam("machineName", machineName);
    request.addParam("guid", guid);
    request.addParam("status", status);
    request.addParam("speed", speed);
    request.addParam("url", url);
    // downloadInfos travels both ways: the caller's object is sent, and after the call the pointer
    // refers to the one from the reply.
    request.addParam("downloadInfos", Poco::Dynamic::Var(downloadInfos));
    request.execute();
    downloadInfos = request.getParamObj("downloadInfos");
    // This is the reply's numeric status, not the status text that was passed in.
    return request.getParamInt("status");
}

void ContentHelperSOAP::RegisterDevice(
    const std::string& machineName, const std::string& cloudType, const std::string& guid, bool registerDevice)
{
    SOAPRequest request(*this, "register_device", POST);
    request.addParam("machineName", machineName);
    request.addParam("cloudType", cloudType);
    request.addParam("guid", guid);
    // One operation serves both registering and its opposite; this flag tells the service which is
    // meant.
    request.addParamBool("register", registerDevice);
    request.execute();
}

SOAPRequest* ContentHelperSOAP::GetDialogFields(const std::string& dialog, unsigned long deviceID, long projectID,
    long licenseID, std::string& title, std::string& iconURL, std::string& buttonText)
{
    auto request = std::make_unique<SOAPRequest>(*this, "dialog", GET);
    request->addParam("dialog", dialog);
    request->addParam("deviceID", deviceID);
    // Zero means that no project or licence is concerned. The parameter is then left out
    // altogether rather than sent as 0.
    if (projectID != 0)
        request->addParam("projectID", projectID);
    if (licenseID != 0)
        request->addParam("licenseID", licenseID);
    request->execute();
    // These three are copied out for convenience; the request is still returned, so the caller can
    // read the remaining reply from it.
    title = request->getParam("title");
    iconURL = request->getParam("iconURL");
    buttonText = request->getParam("buttonText");
    return request.release();
}

bool ContentHelperSOAP::UnlockCode(const std::string& code, std::string& message, const std::string& projectID)
{
    SOAPRequest request(*this, "redeem_code", POST);
    request.addParam("code", code);
    request.addParam("projectID", projectID);
    request.execute();
    // Set whatever the outcome, so the caller has the service's text for a refused code as well as
    // for an accepted one.
    message = request.getParam("message");
    return request.getParamBool("ok");
}

std::vector<ContentHelperSOAP::CloudData> ContentHelperSOAP::SyncCloudData(
    const std::vector<CloudData>& records, const Poco::Timestamp& since)
{
    std::vector<Poco::Dynamic::Var> data;
    data.reserve(records.size());
    for (const CloudData& record : records) {
        Poco::Dynamic::Struct<std::string> entry;
        entry.insert("ID", record.ID);
        entry.insert("data", record.data);
        // Written in UTC with whole seconds: a record dated 90.5 s after the epoch is sent as
        // "1970-01-01T00:01:30Z". Rows stamped by UserData::write hold whole seconds already and
        // lose nothing.
        entry.insert("date", Poco::DateTimeFormatter::format(record.date, Poco::DateTimeFormat::ISO8601_FORMAT));
        entry.insert("type", cloudDataType(record.type));
        data.emplace_back(entry);
    }
    // Sent even when there are no records, since the same call also fetches the account's records.
    SOAPRequest request(*this, "cloud_data", POST);
    request.addParam("data", Poco::Dynamic::Var(data));
    request.addParam("since", since);
    request.execute();
    return cloudDataOf(request);
}

std::vector<ContentHelperSOAP::CloudData> ContentHelperSOAP::cloudDataOf(const SOAPRequest& request)
{
    // Poco's shared pointer throws NullPointerException when dereferenced while null, so a null
    // result ends in an exception and not in an empty list.
    const Poco::JSON::Array::Ptr reply = request.getResultArray();
    std::vector<CloudData> received;
    received.reserve(reply->size());
    for (unsigned int i = 0; i < reply->size(); ++i) {
        const Poco::JSON::Object::Ptr object = elementObject(reply, i);
        CloudData record;
        // One unusable member fails the whole answer: the exception discards the records decoded
        // so far, and exchange() has not yet begun to store anything.
        record.ID = requiredText(object, "ID");
        record.data = requiredText(object, "data");
        record.date = ISO8601::parse(requiredText(object, "date"));
        record.type = cloudDataType(requiredText(object, "type"));
        received.push_back(record);
    }
    return received;
}

std::string ContentHelperSOAP::SendSupportRequest(const std::string& email, const std::string& subject,
    const std::string& message, std::istream* attachment, const std::string& attachmentFilename, std::string& url)
{
    SOAPRequest request(*this, "support_request", POST);
    request.addParam("email", email);
    request.addParam("subject", subject);
    request.addParam("message", message);
    request.addParamBase64("attachment", attachment);
    request.addParam("attachmentFilename", attachmentFilename);
    request.execute();
    // The results come back by two routes: the link through the reference argument, the service's
    // message as the return value.
    url = request.getParam("url");
    return request.getParam("message");
}

std::map<std::string, std::string> ContentHelperSOAP::ActivateActionToken(const std::string& actionToken)
{
    SOAPRequest request(*this, "activate_action_token", GET);
    request.addParam("actionToken", actionToken);
    request.execute();
    const Poco::JSON::Array::Ptr reply = request.getResultArray();
    std::map<std::string, std::string> values;
    for (unsigned int i = 0; i < reply->size(); ++i) {
        const Poco::JSON::Object::Ptr object = elementObject(reply, i);
        // Both members are required, but their texts may be empty. When a name occurs twice the
        // later entry wins: A=1 followed by A=2 leaves A=2.
        const std::string value = requiredText(object, "Value");
        values[requiredText(object, "Name")] = value;
    }
    return values;
}

SOAPRequest* ContentHelperSOAP::GetShopItems(
    const std::string&, int shopID, int, const std::string&, int startIndex, int maxCount, const std::string&)
{
    auto request = std::make_unique<SOAPRequest>(*this, "shop_items", GET);
    // Only the shop and the range of items reach the service; the unnamed arguments have no effect
    // on the result.
    request->addParam("shopID", shopID);
    request->addParam("startIndex", startIndex);
    request->addParam("maxCount", maxCount);
    request->execute();
    return request.release();
}

SOAPRequest* ContentHelperSOAP::GetBlogArticles(int shopID, const Poco::Timestamp& from, int numItems)
{
    auto request = std::make_unique<SOAPRequest>(*this, "blog_articles", POST);
    // BlogPostList::update passes shop 0 and the epoch here, so for the news list numItems is the
    // only limit it chooses.
    request->addParam("shopID", shopID);
    request->addParam("from", from);
    request->addParam("numItems", numItems);
    request->execute();
    return request.release();
}

} // namespace Zida
