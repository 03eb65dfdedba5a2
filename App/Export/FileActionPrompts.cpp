#include "Export/FileActionPrompts.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/utils.h>

#include <utility>

namespace {

std::function<wxString(const FileActionPrompts::Question&)>& answerer()
{
    static std::function<wxString(const FileActionPrompts::Question&)> hook;
    return hook;
}

std::function<bool(const wxString&)>& opener()
{
    static std::function<bool(const wxString&)> hook;
    return hook;
}

} // namespace

wxString FileActionPrompts::Ask(const Question& question)
{
    if (answerer())
        return answerer()(question);
    if (question.kind == Question::Folder) {
        wxDirDialog dialog(question.parent, question.message, question.defaultFolder);
        return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
    }
    wxFileDialog dialog(question.parent, question.message, question.defaultFolder, question.defaultFile,
                        question.wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

bool FileActionPrompts::OpenWithDefaultApplication(const wxString& path)
{
    if (opener())
        return opener()(path);
    return wxLaunchDefaultApplication(path);
}

void FileActionPrompts::SetAnswerer(std::function<wxString(const Question&)> hook)
{
    answerer() = std::move(hook);
}

void FileActionPrompts::SetOpener(std::function<bool(const wxString&)> hook)
{
    opener() = std::move(hook);
}
