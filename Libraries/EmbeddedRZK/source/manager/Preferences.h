#pragma once

#include <string>

namespace Zida {

class ContentManager;

// Device-local settings: name/value texts in table Preferences of the
// catalogue database. Never synchronised with the account. Holds no cache:
// every call goes to the database.
class Preferences {
public:
    // Creates the table when it is missing.
    explicit Preferences(ContentManager* manager);

    void write(const std::string& name, const std::string& value);
    void write(const std::string& name, const char* value) { write(name, std::string(value)); }
    void write(const std::string& name, int value);
    void write(const std::string& name, double value);

    // The stored text; empty when the key has no row.
    std::string read(const std::string& name) const;
    // 0 when missing or not a number; "," is taken as thousands separator.
    int readInt(const std::string& name) const;
    double readDouble(const std::string& name) const;

    // All preferences as one JSON object whose values are all strings.
    std::string toJSON() const;

private:
    ContentManager* _manager;
};

} // namespace Zida
