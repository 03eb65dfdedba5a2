#pragma once

#include "net/WebDialogField.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Zida {

class ContentHelperSOAP;

// A dialog the service describes (registration, password reset, ...):
// loaded from the service, filled in by the user interface and sent back.
class WebDialogFields {
public:
    using Fields = std::vector<WebDialogField>;

    WebDialogFields() = default;
    WebDialogFields(const std::string& dialogName, unsigned long deviceId);

    // Replaces the fields, title, icon and button text with the service's.
    // Ids of 0 are not sent. Errors reach the caller; fields loaded before a
    // malformed one stay.
    void load(ContentHelperSOAP* service, std::int64_t projectId, std::int64_t licenseId);
    // Sends the fields back and returns the service's message.
    std::string execute(ContentHelperSOAP* service, std::int64_t projectId, std::int64_t licenseId);

    Fields::const_iterator findWithType(WebDialogField::FieldType type) const;
    // The values of the first field of that type, empty when there is none.
    std::string getValueForFirstFieldOfType(WebDialogField::FieldType type) const;

    Fields fields;
    std::string dialogName;
    std::string dialogTitle;
    std::string dialogButtonText;
    std::string dialogIconURL;
    std::uint64_t deviceId = 0;
};

} // namespace Zida
