#include "Export/PathChooser.h"

#include <wx/filename.h>
#include <wx/stockitem.h>
#include <wx/tokenzr.h>
#include <wx/window.h>

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Filter {
    wxString name;
    std::vector<wxString> patterns;
};

// The toolkit's wildcard ("*.epub", or "Zip Archive|*.zip" pairs, patterns
// split by ';') as the chooser's filters.
std::vector<Filter> filtersOf(const wxString& wildcard)
{
    std::vector<Filter> filters;
    const wxArrayString parts = wxSplit(wildcard, '|', '\0');
    if (parts.size() == 1)
        filters.push_back({parts[0], {}});
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        filters.push_back({parts[i], {}});
    for (std::size_t i = 0; i < filters.size(); ++i) {
        const wxString& patterns = parts.size() == 1 ? parts[0] : parts[2 * i + 1];
        for (const wxString& pattern : wxSplit(patterns, ';', '\0'))
            if (!pattern.empty())
                filters[i].patterns.push_back(pattern);
    }
    return filters;
}

// The extension a file of the first filter carries ("epub" for "*.epub");
// empty when its pattern names none.
wxString extensionOf(const std::vector<Filter>& filters)
{
    if (filters.empty() || filters[0].patterns.empty())
        return wxString();
    const wxString& pattern = filters[0].patterns[0];
    if (!pattern.StartsWith("*."))
        return wxString();
    const wxString extension = pattern.Mid(2);
    return extension.find_first_of("*?[") == wxString::npos ? extension : wxString();
}

// A toolkit label with its mnemonic as GTK writes it ("_Cancel").
std::string gtkLabel(int stockId)
{
    wxString label = wxGetStockLabel(stockId, wxSTOCK_WITH_MNEMONIC | wxSTOCK_WITHOUT_ELLIPSIS);
    label.Replace("_", "__");
    label.Replace("&", "_");
    return std::string(label.utf8_str());
}

GtkWindow* toplevelOf(wxWindow* window)
{
    GtkWidget* widget = window != nullptr ? window->GetHandle() : nullptr;
    GtkWidget* toplevel = widget != nullptr ? gtk_widget_get_toplevel(widget) : nullptr;
    return toplevel != nullptr && GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
}

std::string utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

bool isFolder(const std::string& path)
{
    return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR);
}

// What the chooser is asked and what it has been answered; its response
// handler decides whether an accept is an answer.
struct Asking {
    const FileActionPrompts::Question& question;
    wxString extension;
    std::string answer;
};

// Runs on every response, after the chooser's own handler (which asked
// before overwriting). An accept that names no usable path is stopped here,
// so the dialog stays open; every other response ends it.
void onResponse(GtkDialog* dialog, gint response, gpointer data)
{
    if (response != GTK_RESPONSE_ACCEPT)
        return;
    Asking& asking = *static_cast<Asking*>(data);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    std::unique_ptr<gchar, decltype(&g_free)> chosen(gtk_file_chooser_get_filename(chooser), g_free);
    const std::string path = chosen ? chosen.get() : std::string();
    if (asking.question.kind == FileActionPrompts::Question::Folder) {
        if (path.empty() || !isFolder(path)) {
            g_signal_stop_emission_by_name(dialog, "response");
            return;
        }
        asking.answer = path;
        return;
    }
    if (path.empty()) {
        g_signal_stop_emission_by_name(dialog, "response");
        return;
    }
    // A folder typed as the name: the file goes into that folder, under the
    // name proposed; the user sees both before saving.
    if (isFolder(path)) {
        g_signal_stop_emission_by_name(dialog, "response");
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
        gtk_file_chooser_set_current_name(chooser, utf8(asking.question.defaultFile).c_str());
        return;
    }
    // A name without the type's extension gets it, and is asked again, so
    // that the chooser's own question guards the file of that name.
    const wxFileName name(wxString::FromUTF8(path));
    if (!asking.extension.empty() && !name.HasExt()) {
        g_signal_stop_emission_by_name(dialog, "response");
        gtk_file_chooser_set_current_name(chooser, utf8(name.GetFullName() + "." + asking.extension).c_str());
        gtk_dialog_response(dialog, GTK_RESPONSE_ACCEPT);
        return;
    }
    asking.answer = path;
}

// A folder typed as the file's name takes the chooser into that folder with
// the name emptied: the name proposed comes back, to be saved there.
void onFolderChanged(GtkFileChooser* chooser, gpointer data)
{
    const Asking& asking = *static_cast<const Asking*>(data);
    std::unique_ptr<gchar, decltype(&g_free)> name(gtk_file_chooser_get_current_name(chooser), g_free);
    if (!name || *name == '\0')
        gtk_file_chooser_set_current_name(chooser, utf8(asking.question.defaultFile).c_str());
}

} // namespace

wxString PathChooser::Ask(const FileActionPrompts::Question& question)
{
    const bool folder = question.kind == FileActionPrompts::Question::Folder;
    const std::vector<Filter> filters = folder ? std::vector<Filter>() : filtersOf(question.wildcard);
    Asking asking{question, extensionOf(filters), std::string()};

    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        utf8(question.message).c_str(), toplevelOf(question.parent),
        folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_SAVE, gtkLabel(wxID_CANCEL).c_str(),
        GTK_RESPONSE_CANCEL, gtkLabel(folder ? wxID_OPEN : wxID_SAVE).c_str(), GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_create_folders(chooser, TRUE);
    if (!question.defaultFolder.empty() && isFolder(utf8(question.defaultFolder)))
        gtk_file_chooser_set_current_folder(chooser, utf8(question.defaultFolder).c_str());
    if (!folder) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        for (const Filter& filter : filters) {
            GtkFileFilter* gtkFilter = gtk_file_filter_new();
            gtk_file_filter_set_name(gtkFilter, utf8(filter.name).c_str());
            for (const wxString& pattern : filter.patterns)
                gtk_file_filter_add_pattern(gtkFilter, utf8(pattern).c_str());
            gtk_file_chooser_add_filter(chooser, gtkFilter);
        }
        gtk_file_chooser_set_current_name(chooser, utf8(question.defaultFile).c_str());
        g_signal_connect(dialog, "current-folder-changed", G_CALLBACK(onFolderChanged), &asking);
    }
    g_signal_connect(dialog, "response", G_CALLBACK(onResponse), &asking);

    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    if (response != GTK_RESPONSE_ACCEPT || asking.answer.empty())
        return wxString();
    return wxString::FromUTF8(asking.answer);
}
