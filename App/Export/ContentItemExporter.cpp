/*
 * Takes one export from the question for a target to the closing message, and leaves the dialog
 * and the work itself to a subclass. ShowTargetDialog comes first, and only after it returned true
 * may StartExport be called, which leads to DoAction and so to DoExport. The steps share
 * m_resultPath, filled by the subclass: ShowResult offers to open what it names, or just reports
 * the end when it is empty or the copy went into the content folder.
 */
#include "Export/ContentItemExporter.h"

#include "Components/ResourceUtil.h"
#include "Platform/ContainedPath.h"
#include "Export/FileActionPrompts.h"

#include "item/ContentItem.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stockitem.h>

ContentItemExporter::ContentItemExporter(Zida::ContentItem* item, wxWindow* parent)
    : ActionProgressHelper(parent), m_item(item)
{
    m_title = _("Export");
    m_message = _("Exporting content...");
    m_finishedText = _("Export finished");
}

bool ContentItemExporter::ShowTargetDialog()
{
    if (DoShowTargetDialog())
        return true;
    // The exporter must have been created with new, and the caller must not touch it once false
    // has come back.
    delete this;
    return false;
}

bool ContentItemExporter::StartExport()
{
    // A path left from before would make ShowResult offer something this run did not write.
    m_resultPath.clear();
    return StartAction();
}

void ContentItemExporter::DoAction()
{
    DoExport();
}

void ContentItemExporter::DescribeOpenOffer(wxString& question, wxString& actionWord) const
{
    const bool software =
        m_item->Type == Zida::ContentItem::SoftwareArchive || m_item->Type == Zida::ContentItem::Executable;
    // This test has to come before the plain software one: software of kind 5 is something to look
    // into, like a package, while an Executable of another kind gets Start. An audio collection
    // matches neither and gets Play.
    if ((software && m_item->fileKind == 5) || m_item->Type == Zida::ContentItem::Package) {
        question = _("Do you wish to view the content now?");
        actionWord = _("Open");
    } else if (software) {
        question = _("Do you wish to start the application now?");
        actionWord = _("Start");
    } else {
        question = _("Do you wish to play it now in your media playback software?");
        actionWord = _("Play");
    }
}

void ContentItemExporter::ShowResult()
{
    if (m_resultPath.empty() || m_copiedToContentFolder) {
        // Where the content went; the line also gives the box the width to
        // show its title whole.
        wxMessageDialog box(m_parent, m_finishedText, _("Information"), wxOK | wxICON_INFORMATION);
        const wxString folder = ExportFolder();
        if (!folder.empty())
            box.SetExtendedMessage(wxString::Format(_("Saved in %s"), wxFileName::DirName(folder).GetPath()));
        box.ShowModal();
        return;
    }
    wxString question, actionWord;
    DescribeOpenOffer(question, actionWord);
    const wxString message =
        wxString::Format(_("Your exported content is now available in:\n%s"), wxFileName(m_resultPath).GetPath()) +
        "\n\n" + question;
    wxMessageDialog offer(m_parent, message, _("Information"), wxYES_NO | wxICON_INFORMATION);
    offer.SetYesNoLabels(actionWord, wxGetStockLabel(wxID_CLOSE));
    if (offer.ShowModal() != wxID_YES)
        return;
    // What is opened is what this export wrote: the folder itself, or an
    // entry inside it, links resolved, at the moment it is opened. An
    // archive's installer that points elsewhere is never started.
    const wxString folder = ExportFolder();
    // With the result /a/b and the export folder /a/b/ both name the same existing directory, so
    // the test for lying inside is not needed.
    const bool isFolder = wxFileName::DirExists(m_resultPath) &&
                          wxFileName::DirName(m_resultPath).SameAs(wxFileName::DirName(folder));
    if (!isFolder && !Platform::liesInside(StdFromWxStr(m_resultPath), StdFromWxStr(folder))) {
        wxLogError("%s", wxString::Format(_("%s lies outside the export folder and is not opened."), m_resultPath));
        return;
    }
    if (!FileActionPrompts::OpenWithDefaultApplication(m_resultPath))
        wxLogError("%s", wxString::Format(_("No program could be started to open %s"), m_resultPath));
}
