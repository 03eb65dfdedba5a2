#include "Export/FileActionPrompts.h"

#include "Export/PathChooser.h"

#include <gio/gio.h>

#include <memory>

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
    return PathChooser::Ask(question);
}

bool FileActionPrompts::OpenWithDefaultApplication(const wxString& path)
{
    if (opener())
        return opener()(path);
    // Asked of the desktop's own registry, so that a path no program takes
    // is reported as not opened: the toolkit's launch starts a helper and
    // counts that as opened, whatever it finds.
    std::unique_ptr<GFile, decltype(&g_object_unref)> file(g_file_new_for_path(path.utf8_str()), g_object_unref);
    std::unique_ptr<char, decltype(&g_free)> uri(g_file_get_uri(file.get()), g_free);
    GError* error = nullptr;
    const bool opened = g_app_info_launch_default_for_uri(uri.get(), nullptr, &error);
    g_clear_error(&error);
    return opened;
}

void FileActionPrompts::SetAnswerer(std::function<wxString(const Question&)> hook)
{
    answerer() = std::move(hook);
}

void FileActionPrompts::SetOpener(std::function<bool(const wxString&)> hook)
{
    opener() = std::move(hook);
}
