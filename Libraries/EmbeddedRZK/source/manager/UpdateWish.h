#pragma once

#include <mutex>

namespace Zida {

// An update asked for while another ran. The running one may have read the
// content folder and the catalogue before whatever made the request (a copy
// just imported, a code just redeemed, a purchase), so the request is kept
// for the update that follows it rather than dropped. A full reload asked
// for wins over a load of the changes.
class UpdateWish {
public:
    void add(bool fullReload);
    // Takes the wish when there is one.
    bool take(bool& fullReload);
    // An update of this kind begins its work now, after the wish was made:
    // it serves a wish it is at least as thorough as.
    void servedBy(bool fullReload);

private:
    std::mutex _lock;
    bool _wanted = false;
    bool _fullReload = false;
};

} // namespace Zida
