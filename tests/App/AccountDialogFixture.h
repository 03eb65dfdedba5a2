#pragma once

#include "DialogScript.h"

#include "support/TempDir.h"
#include "support/service/ServiceStandIn.h"

#include "manager/ContentManager.h"

#include <Poco/JSON/Object.h>

#include <gtest/gtest.h>

#include <wx/colour.h>

#include <string>
#include <vector>

namespace VornTest {

// A ready content manager that talks to the service stand-in, for the
// account and service dialogs; every task has ended when it goes.
class AccountDialogFixture : public ::testing::Test {
public:
    AccountDialogFixture();
    ~AccountDialogFixture() override;

    // Stores the stand-in's account as a finished sign-in leaves it.
    void signIn();
    // Lets every task end and every posted event be handled.
    void settle();
    // The service answers slower than the client waits from now on.
    void makeServiceTimeOut();
    // Stores these shops (records as the service sends them) in the
    // catalogue, as a catalogue update does.
    void storeShops(const std::vector<Poco::JSON::Object::Ptr>& shops);
    // A picture of one colour in PNG, served at the path; returns its address.
    std::string servePicture(const std::string& path, const wxColour& colour, int side = 64);

    ServiceStandIn standIn;
    TempDir dir;
    Zida::ContentManager manager;
};

} // namespace VornTest
