// The folder question in GTK's own chooser, answered inside its loop as the
// chooser answers a person: an accept while a search holds no folder, and a
// folder.

#include "Export/FileActionPrompts.h"

#include "support/TempDir.h"

#include <Poco/File.h>

#include <gtest/gtest.h>

#include <gtk/gtk.h>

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
// used up, so that a question that stayed open ends the case.
class ChooserScript {
public:
    using Step = std::function<void(GtkDialog*)>;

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
        if (script.m_next > 0 && script.m_next <= script.m_steps.size())
            script.openAtStep.push_back(dialog != nullptr);
        if (dialog == nullptr)
            return G_SOURCE_CONTINUE;
        if (script.m_next < script.m_steps.size())
            script.m_steps[script.m_next](dialog);
        else
            gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
        ++script.m_next;
        return G_SOURCE_CONTINUE;
    }

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    guint m_source = 0;
};

class ChooserQuestion : public ::testing::Test {
protected:
    ChooserQuestion() { Poco::File(dir.file("Shelf")).createDirectories(); }

    wxString ask(FileActionPrompts::Question::Kind kind, const wxString& defaultFile = wxString())
    {
        return FileActionPrompts::Ask({kind, nullptr, "Where to?", wxString::FromUTF8(dir.path()), defaultFile,
                                       "*.epub"});
    }

    VornTest::TempDir dir;
};

TEST_F(ChooserQuestion, AnAcceptWhileASearchHoldsNoFolderLeavesTheQuestionOpen)
{
    // The search a typed letter starts, with nothing found: the accept
    // comes without a path, as Tab and Return bring it in some themes.
    std::string duringSearch = "unset";
    ChooserScript script({[&](GtkDialog* dialog) {
                              g_signal_emit_by_name(findChooserWidget(GTK_WIDGET(dialog)), "search-shortcut");
                              duringSearch = filenameOf(dialog);
                              gtk_dialog_response(dialog, GTK_RESPONSE_ACCEPT);
                          },
                          [](GtkDialog*) {}});
    EXPECT_EQ(wxString(), ask(FileActionPrompts::Question::Folder));
    EXPECT_EQ("", duringSearch) << "the search holds no folder";
    EXPECT_EQ(script.openAtStep, (std::vector<bool>{true, true})) << "the question stays after the empty accept";
}

TEST_F(ChooserQuestion, AFolderIsTheAnswer)
{
    const std::string shelf = dir.file("Shelf");
    ChooserScript script({[&](GtkDialog* dialog) {
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), shelf.c_str());
    }, [](GtkDialog* dialog) { gtk_dialog_response(dialog, GTK_RESPONSE_ACCEPT); }});
    EXPECT_EQ(wxString::FromUTF8(shelf), ask(FileActionPrompts::Question::Folder));
}

} // namespace
