/*
 * Fetches the description of a dialog from the service and posts the filled-in fields back under
 * the same dialog name and device id. Loading comes first, then the caller edits the fields in
 * place, then execute sends them in their loaded order. The service object is only borrowed for
 * each call.
 */
#include "net/WebDialogFields.h"

#include "net/ContentHelperSOAP.h"
#include "net/JSONFields.h"
#include "net/SOAPRequest.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPRequest.h>

#include <algorithm>
#include <memory>

namespace Zida {

WebDialogFields::WebDialogFields(const std::string& dialogName, unsigned long deviceId)
    : dialogName(dialogName)
    , deviceId(deviceId)
{
}

void WebDialogFields::load(ContentHelperSOAP* service, std::int64_t projectId, std::int64_t licenseId)
{
    // Cleared before the call, so a failed request leaves no fields of an earlier dialog behind.
    fields.clear();
    // The returned request is owned here and must live until its array has been read; title, icon
    // and button text are handed in as members for the call to fill.
    const std::unique_ptr<SOAPRequest> request(service->GetDialogFields(dialogName,
        static_cast<unsigned long>(deviceId), static_cast<long>(projectId), static_cast<long>(licenseId),
        dialogTitle, dialogIconURL, dialogButtonText));
    const Poco::JSON::Array::Ptr items = request->getParamArray("fieldItems");
    // A reply without the array is an error, while an empty array gives a dialog without fields.
    if (!items)
        throw Poco::NullPointerException("dialog: no fieldItems");
    for (unsigned int i = 0; i < items->size(); ++i)
        fields.emplace_back(*JSONFields::elementObject(*items, i));
}

std::string WebDialogFields::execute(ContentHelperSOAP* service, std::int64_t projectId, std::int64_t licenseId)
{
    std::vector<Poco::Dynamic::Var> items;
    items.reserve(fields.size());
    for (const WebDialogField& field : fields)
        items.push_back(field.prepareExecute());

    SOAPRequest request(*service, "dialog", Poco::Net::HTTPRequest::HTTP_POST);
    request.addParam("dialog", dialogName);
    request.addParam("deviceID", static_cast<unsigned long>(deviceId));
    request.addParam("fieldItems", Poco::Dynamic::Var(items));
    // Zero stands for no project or licence, and the key is then left out of the request
    // altogether.
    if (projectId != 0)
        request.addParam("projectID", static_cast<long>(projectId));
    if (licenseId != 0)
        request.addParam("licenseID", static_cast<long>(licenseId));
    request.execute();
    return request.getParam("message");
}

WebDialogFields::Fields::const_iterator WebDialogFields::findWithType(WebDialogField::FieldType type) const
{
    // Gives the first match in dialog order, or fields.end(), which must be checked before use;
    // reloading the fields invalidates it.
    return std::find_if(
        fields.begin(), fields.end(), [type](const WebDialogField& field) { return field.type == type; });
}

std::string WebDialogFields::getValueForFirstFieldOfType(WebDialogField::FieldType type) const
{
    const auto field = findWithType(type);
    return field == fields.end() ? std::string() : field->values;
}

} // namespace Zida
