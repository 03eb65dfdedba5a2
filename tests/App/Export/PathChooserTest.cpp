// The folder question in GTK's own chooser, answered inside its loop as the
// chooser answers a person: an accept while a search holds no folder, and a
// folder; asked by the file actions and by the preferences' content folder
// picker alike.

#include "Controls/ContentFolderPicker.h"
#include "Export/FileActionPrompts.h"

#include "support/TempDir.h"

#include <Poco/File.h>

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

GtkWidget* findChooserWidget(GtkWidget* widget)
{
    if (GTK_IS_FILE_CHOOSER_WIDGET(widget))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* child = children; child != nullptr && found == nullptr; child = child->next)
        found = findChooserWidget(GTK_WIDGET(child->data));
    g_list_free(children);
    return found;
}

// The chooser's dialog on the screen, or null.
GtkDialog* shownChooser()
{
    GList* windows = gtk_window_list_toplevels();
    GtkDialog* found = nullptr;
    for (GList* window = windows; window != nullptr; window = window->next) {
        GtkWidget* widget = GTK_WIDGET(window->data);
        if (GTK_IS_FILE_CHOOSER_DIALOG(widget) && gtk_widget_get_mapped(widget))
            found = GTK_DIALOG(widget);
    }
    g_list_free(windows);
    return found;
}

std::string filenameOf(GtkDialog* dialog)
{
    gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    const std::string path = name != nullptr ? name : "";
    g_free(name);
    return path;
}

// Steps run on the shown chooser from GTK's main loop, one per tick, each
// once the chooser is on the screen; the chooser is cancelled when they are
// used up, so that a question that stayed open ends the case. A step that
// waits for the chooser (a folder it loads on its own time) says it is not
// done and runs again on the next tick, for a minute at most.
class ChooserScript {
public:
    using Step = std::function<bool(GtkDialog*)>;

    explicit ChooserScript(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        m_source = g_timeout_add(50, &ChooserScript::tick, this);
    }
    ~ChooserScript() { g_source_remove(m_source); }

    // Whether the chooser was still open at each step after the first.
    std::vector<bool> openAtStep;

private:
    static gboolean tick(gpointer self)
    {
        auto& script = *static_cast<ChooserScript*>(self);
        GtkDialog* dialog = shownChooser();
        if (!script.m_retrying && script.m_next > 0 && script.m_next <= script.m_steps.size())
            script.openAtStep.push_back(dialog != nullptr);
        if (dialog == nullptr)
            return G_SOURCE_CONTINUE;
        if (script.m_next < script.m_steps.size()) {
            if (!script.m_retrying)
                script.m_giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            script.m_retrying = !script.m_steps[script.m_next](dialog) &&
                                std::chrono::steady_clock::now() < script.m_giveUp;
            if (script.m_retrying)
                return G_SOURCE_CONTINUE;
        } else {
            gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
        }
        ++script.m_next;
        return G_SOURCE_CONTINUE;
    }

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    bool m_retrying = false;
    std::chrono::steady_clock::time_point m_giveUp;
    guint m_source = 0;
};

// Who asks the folder question; the folder it answered, empty for none.
struct Asker {
    const char* name;
    std::function<wxString(const std::string& start)> ask;
};

wxString askedByTheFileActions(const std::string& start)
{
    return FileActionPrompts::Ask(
        {FileActionPrompts::Question::Folder, nullptr, "Where to?", wxString::FromUTF8(start), {}, {}});
}

// The picker's button clicked; the folder its change reported.
wxString askedByTheContentFolderPicker(const std::string& start)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Preferences");
    auto* picker = new ContentFolderPicker(frame, wxID_ANY, wxString::FromUTF8(start), "Where to?",
                                           wxDefaultPosition, wxDefaultSize, wxDIRP_USE_TEXTCTRL | wxDIRP_DIR_MUST_EXIST);
    frame->Show();
    wxString reported;
    picker->Bind(wxEVT_DIRPICKER_CHANGED, [&](wxFileDirPickerEvent& event) { reported = event.GetPath(); });
    wxControl* button = picker->GetPickerCtrl();
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
    frame->Destroy();
    return reported;
}

const Asker askers[] = {{"FileActions", askedByTheFileActions}, {"ContentFolderPicker", askedByTheContentFolderPicker}};

class ChooserQuestion : public ::testing::TestWithParam<Asker> {
protected:
    ChooserQuestion() { Poco::File(dir.file("Shelf")).createDirectories(); }

    wxString ask() { return GetParam().ask(dir.path()); }

    VornTest::TempDir dir;
};

TEST_P(ChooserQuestion, AnAcceptWhileASearchHoldsNoFolderLeavesTheQuestionOpen)
{
    // The search a typed letter starts, with nothing found: the accept
    // comes without a path, as Tab and Return bring it in some themes.
    std::string duringSearch = "unset";
    ChooserScript script({[&](GtkDialog* dialog) {
                              g_signal_emit_by_name(findChooserWidget(GTK_WIDGET(dialog)), "search-shortcut");
                              duringSearch = filenameOf(dialog);
                              gtk_dialog_response(dialog, GTK_RESPONSE_ACCEPT);
                              return true;
                          },
                          [](GtkDialog*) { return true; }});
    EXPECT_EQ(wxString(), ask());
    EXPECT_EQ("", duringSearch) << "the search holds no folder";
    EXPECT_EQ(script.openAtStep, (std::vector<bool>{true, true})) << "the question stays after the empty accept";
}

TEST_P(ChooserQuestion, AFolderIsTheAnswer)
{
    const std::string shelf = dir.file("Shelf");
    // The chooser loads the folder it is sent to before it answers with it.
    ChooserScript script({[&](GtkDialog* dialog) {
                              gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), shelf.c_str());
                              return true;
                          },
                          [&](GtkDialog* dialog) {
                              if (filenameOf(dialog) != shelf)
                                  return false;
                              gtk_dialog_response(dialog, GTK_RESPONSE_ACCEPT);
                              return true;
                          }});
    EXPECT_EQ(wxString::FromUTF8(shelf), ask());
}

INSTANTIATE_TEST_SUITE_P(AskedBy, ChooserQuestion, ::testing::ValuesIn(askers),
                         [](const ::testing::TestParamInfo<Asker>& info) { return std::string(info.param.name); });

} // namespace
