/*
 * Starts the tasks that prepare and execute web dialogs and keeps the fields of prepared dialogs
 * until they are collected. A dialog's fields are parked under a key, and whoever holds that key
 * takes them out once; _dialogLock guards the map for both steps.
 */
#include "manager/ContentManager.h"

#include "manager/ContentExecuteDialogTask.h"
#include "manager/ContentPrepareDialogTask.h"
#include "net/WebDialogFields.h"

#include <Poco/Exception.h>

namespace Zida {

void ContentManager::prepareDialog(const std::string& name)
{
    start(new ContentPrepareDialogTask(name));
}

void ContentManager::executeDialog(const WebDialogFields& fields)
{
    start(new ContentExecuteDialogTask(fields));
}

std::string ContentManager::parkDialogFields(const WebDialogFields& fields)
{
    Poco::FastMutex::ScopedLock lock(_dialogLock);
    // Counting what is parked keeps keys apart while several dialogs wait;
    // an entry of the same key is replaced.
    const std::string key = fields.dialogName + "_" + std::to_string(_preparedDialogs.size());
    _preparedDialogs[key] = std::make_unique<WebDialogFields>(fields);
    return key;
}

// Hands the fields over once: the entry is removed, so a second call with the same key throws like
// an unknown one.
WebDialogFields ContentManager::getDialogFields(const std::string& key)
{
    Poco::FastMutex::ScopedLock lock(_dialogLock);
    const auto entry = _preparedDialogs.find(key);
    if (entry == _preparedDialogs.end())
        throw Poco::Exception("Unknown dialogId", key);
    WebDialogFields fields(std::move(*entry->second));
    _preparedDialogs.erase(entry);
    return fields;
}

void ContentManager::setUserID(const std::string& userID)
{
    Poco::FastMutex::ScopedLock lock(_userIDLock);
    _userID = userID;
}

// Returns a copy made under the lock, so the caller's text is unaffected by a later setUserID.
std::string ContentManager::userID() const
{
    Poco::FastMutex::ScopedLock lock(_userIDLock);
    return _userID;
}

void ContentManager::storeDialogCredentials(const std::string& user, const std::string& password)
{
    setUserCredentials(user, password);
}

} // namespace Zida
