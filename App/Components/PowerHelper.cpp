/*
 * Holds at most one power assertion for the process, with _pmAssertionActive telling whether there
 * is one to release. Requests are not counted: a repeated one changes nothing, and a single
 * release ends the hold for every requester.
 */
#include "Components/PowerHelper.h"

#include "Shell/ApplicationInfo.h"
#include "Platform/PowerAssertions.h"
#include "Components/ResourceUtil.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/log.h>

std::uint32_t PowerHelper::_pmAssertionID = 0;
bool PowerHelper::_pmAssertionActive = false;

namespace {

// Not owned; null means the system layer. Create and release each look it up anew, so swap it only
// while no assertion is held, or the id goes to a layer that did not issue it.
Platform::PowerAssertions* assertionsOverride = nullptr;

Platform::PowerAssertions& assertions()
{
    return assertionsOverride ? *assertionsOverride : Platform::systemPowerAssertions();
}

wxString assertionName()
{
    const wxString application =
        wxTheApp ? wxTheApp->GetAppDisplayName() : wxStrFromStd(ApplicationInfo::DISPLAY_NAME);
    return wxString::Format(_("%s: Active Download"), application);
}

} // namespace

void PowerHelper::SetAssertions(Platform::PowerAssertions* layer)
{
    assertionsOverride = layer;
}

void PowerHelper::Update(PowerState state)
{
    switch (state) {
    case PowerStatePreventSystemSleep:
    case PowerStatePreventDisplaySleep: {
        if (_pmAssertionActive)
            return;
        const auto type = state == PowerStatePreventSystemSleep ? Platform::PowerAssertionType::PreventIdleSystemSleep
                                                                 : Platform::PowerAssertionType::PreventIdleDisplaySleep;
        if (assertions().create(type, StdFromWxStr(assertionName()), _pmAssertionID))
            _pmAssertionActive = true;
        else
            wxLogError("Could not create power manager assertion.");
        return;
    }
    case PowerStateRelease:
        if (!_pmAssertionActive)
            return;
        // Cleared before the call, so a failed release is not retried and the next request creates
        // a new assertion.
        _pmAssertionActive = false;
        if (!assertions().release(_pmAssertionID))
            wxLogError("Could not release power manager assertion.");
        return;
    }
}
