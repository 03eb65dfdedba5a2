#pragma once

#include "DialogScript.h"

#include "support/TempDir.h"
#include "support/service/ServiceStandIn.h"

#include "manager/ContentManager.h"

#include <gtest/gtest.h>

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

    ServiceStandIn standIn;
    TempDir dir;
    Zida::ContentManager manager;
};

} // namespace VornTest
