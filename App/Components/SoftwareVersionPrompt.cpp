#include "Components/SoftwareVersionPrompt.h"

#include "Components/ResourceUtil.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

using Outcome = SoftwareVersionCheck::Outcome;
using Verdict = SoftwareVersionCheck::Verdict;

Outcome SoftwareVersionPrompt::Run(wxWindow* parent, Zida::ContentManager& manager)
{
    for (;;) {
        const Outcome outcome = SoftwareVersionCheck::Run(manager);
        switch (outcome.verdict) {
        case Verdict::UpToDate:
        case Verdict::OutOfDate:
        case Verdict::UpdateRequired:
            return outcome;
        case Verdict::Unreachable: {
            wxMessageDialog retry(parent, wxStrFromStd(outcome.text), _("Error"),
                                  wxOK | wxCANCEL | wxICON_ERROR | wxCENTRE);
            retry.SetOKLabel(_("Retry"));
            if (retry.ShowModal() != wxID_OK)
                return outcome;
            break;
        }
        case Verdict::Failed:
            wxLogDebug("Version check: %s", wxStrFromStd(outcome.text));
            wxLogError("%s", _("Unkown error while checking software version."));
            return outcome;
        }
    }
}
