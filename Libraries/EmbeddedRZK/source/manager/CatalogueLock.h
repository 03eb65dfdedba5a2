#pragma once

#include <string>

namespace Zida {

// Whether another program holds SQLite's lock on the catalogue, so that
// opening it would wait for the connection timeout and then fail. Asked
// without waiting, before the library opens its catalogue.
class CatalogueLock {
public:
    // True while another connection holds a lock on the file that keeps
    // this one from storing a write: a transaction of another program that
    // has written or is about to, or one that is reading it. Anything else
    // (no file, not a database) is left for the catalogue's opening to
    // judge, and answers false.
    static bool heldElsewhere(const std::string& path);
};

} // namespace Zida
