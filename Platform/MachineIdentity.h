#pragma once

#include <string>

// What identifies this computer to the content service.
namespace Platform {

// The computer's network host name; empty when the system has none.
std::string hostName();

// A stable identifier of this computer for this application: a UUID derived
// by a one-way hash from the system's machine id (/etc/machine-id, else the
// D-Bus machine id), so that the raw machine id never leaves the computer.
// Empty when the system has no valid machine id.
std::string machineIdentifier();

// The identifier derived from a given machine id (32 hexadecimal digits);
// empty when the text is not one.
std::string machineIdentifierFrom(const std::string& machineId);

} // namespace Platform
