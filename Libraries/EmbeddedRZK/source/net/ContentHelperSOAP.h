#pragma once

#include "net/SOAPObject.h"
#include "net/ContentPage.h"

#include <Poco/JSON/Object.h>
#include <Poco/Timestamp.h>

#include <istream>
#include <map>
#include <string>
#include <vector>

namespace Zida {

class SOAPRequest;
class ShareInformation;

// The client of the content service: one method per operation of its JSON
// API. Methods that hand back the executed request give it to the caller,
// who reads the result array and deletes it.
class ContentHelperSOAP : public SOAPObject {
public:
    // One record of the cloud-data synchronisation.
    struct CloudData {
        std::string ID;
        std::string data;
        Poco::Timestamp date;
        // "User" or "Annotation"; empty counts as "User".
        std::string type;
    };

    // An empty URL selects the default endpoint. Operation names are appended
    // to the URL as it stands, so it ends in "/".
    explicit ContentHelperSOAP(const std::string& url);

    std::string CheckVersionEx(Poco::Timestamp& serverTime, std::string& status);
    void Login(const std::string& user, const std::string& password);
    SOAPRequest* GetContent(const std::vector<std::string>& contentTypes, int startIndex, int endIndex,
        const Poco::Timestamp& newerThen, int, int, int&);
    // One page of GetContent as its text, its elements counted; a reply
    // that is no list throws Poco::DataFormatException, one that does not
    // parse fails when its records are read.
    ContentPage GetContentPage(const std::vector<std::string>& contentTypes, int startIndex, int endIndex,
        const Poco::Timestamp& newerThen);
    SOAPRequest* GetInvalidContent(const std::vector<std::string>& contentTypes, const Poco::Timestamp& newerThen);
    SOAPRequest* GetShopsEx(const std::string& vendorType);
    SOAPRequest* GetSubscriptions();
    ShareInformation* GetShareInformation(
        const std::string& shareType, unsigned long projectID, const std::string&, int rating);
    std::string GetDownload(unsigned long projectID, const std::string& localUploadType, int screenSize,
        const std::string& licenseType, std::string& fileType, Poco::JSON::Object::Ptr& downloadInfos);
    std::string GetCastToken(unsigned long projectID, unsigned long deviceId);
    int Report(unsigned long projectID, const std::string& localUploadType, unsigned int downloadSize,
        const std::string& machineName, const std::string& guid, const std::string& status, unsigned int speed,
        const std::string& url, Poco::JSON::Object::Ptr& downloadInfos);
    void RegisterDevice(
        const std::string& machineName, const std::string& cloudType, const std::string& guid, bool registerDevice);
    SOAPRequest* GetDialogFields(const std::string& dialog, unsigned long deviceID, long projectID, long licenseID,
        std::string& title, std::string& iconURL, std::string& buttonText);
    bool UnlockCode(const std::string& code, std::string& message, const std::string& projectID);
    std::vector<CloudData> SyncCloudData(const std::vector<CloudData>& records, const Poco::Timestamp& since);
    // The records of a synchronisation reply. Throws the JSON library's
    // errors and Poco::SyntaxException for a record it cannot read.
    static std::vector<CloudData> cloudDataOf(const SOAPRequest& request);
    std::string SendSupportRequest(const std::string& email, const std::string& subject, const std::string& message,
        std::istream* attachment, const std::string& attachmentFilename, std::string& url);
    std::map<std::string, std::string> ActivateActionToken(const std::string& actionToken);
    SOAPRequest* GetShopItems(const std::string&, int shopID, int, const std::string&, int startIndex, int maxCount,
        const std::string&);
    SOAPRequest* GetBlogArticles(int shopID, const Poco::Timestamp& from, int numItems);

    static const std::string SOAP_NAMESPACE;

    static const std::string ContentTypeUnknown;
    static const std::string ContentTypevornDVD;
    static const std::string ContentTypeSilverlight;
    static const std::string ContentTypeWebProject;
    static const std::string ContentTypeSoftware;
    static const std::string ContentTypeAudioCollection;
    static const std::string ContentTypePhysisch;
    static const std::string ContentTypevornPackagePDF;
    static const std::string ContentTypevornPackageHTML;
    static const std::string ContentTypeProjectCollection;
    static const std::string ContentTypevornDVD_HD;
    static const std::string ContentTypeSmartTV_Video;
    static const std::string ContentTypeSmartTV_Audio;
    static const std::string ContentTypeProjectBased;
    static const std::string ContentTypeeBook;
    static const std::string ContentTypeVR;

    static const std::string VendorTypeiTunes;
    static const std::string VendorTypeGooglePlay;
    static const std::string VendorTypeWeb;

    static const std::string DialogRegister;
    static const std::string DialogUnlock;
    static const std::string DialogRequestResetPassword;
    static const std::string DialogExecuteResetPassword;

    static const std::string lutUnknown;
    static const std::string lutMovie;
    static const std::string lutTrailer;
    static const std::string lutSoftware;
    static const std::string lutMobileMovie;
    static const std::string lutMobileTrailer;
    static const std::string lutAudioCollection;
    static const std::string lutAudioCollectionPreview;
    static const std::string lutDVD;
    static const std::string lutVornPackage;
    static const std::string lutVornPackagePreview;
    static const std::string lutMovieHD;
    static const std::string lutMovieSmartTV;
    static const std::string lutAudioSmartTV;
    static const std::string lutMovieSmartTV_HD;
    static const std::string lutEPub;
    static const std::string lutMovieVR;

    static const std::string LicenseTypePlay;

    static const std::string ReportStatusUnknown;
    static const std::string ReportStatusCancel;
    static const std::string ReportStatusFailed;
    static const std::string ReportStatusComplete;
    static const std::string ReportStatusSpeed;

    static const std::string ShareNone;
    static const std::string ShareSocial;

    static const std::string VersionUpToDate;
    static const std::string VersionOutOfDate;
    static const std::string VersionIncompatible;

    static const std::string CloudDataTypeUser;
    static const std::string CloudDataTypeAnnotation;
};

// The service's device API.
extern const std::string ContentHelperSOAP_DefaultEndPoint;

} // namespace Zida
