// A file manager's drag, for the journeys: a window titled "Drag Source"
// that gives the files named on its command line as a URI list to whatever
// they are dragged to. It writes to its standard output when the drag
// begins ("begun"), when the window under the pointer has answered that it
// would take the drop ("over", the moment a release drops), and how the
// drop ended as the target answered it ("accepted" or "refused"). It ends
// after the drag.

#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> uris;
bool failed = false;

void say(const char* what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
}

// A release drops only once the target has answered the pointer's last
// move with an action; until then it cancels the drag.
gboolean watchTarget(gpointer context)
{
    auto* drag = static_cast<GdkDragContext*>(context);
    if (gdk_drag_context_get_dest_window(drag) == nullptr || gdk_drag_context_get_selected_action(drag) == 0)
        return G_SOURCE_CONTINUE;
    say("over");
    return G_SOURCE_REMOVE;
}

void onBegin(GtkWidget*, GdkDragContext* context, gpointer)
{
    say("begun");
    g_timeout_add_full(G_PRIORITY_DEFAULT, 20, watchTarget, g_object_ref(context), g_object_unref);
}

void onDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer)
{
    std::vector<gchar*> list;
    for (std::string& uri : uris)
        list.push_back(uri.data());
    list.push_back(nullptr);
    gtk_selection_data_set_uris(data, list.data());
}

gboolean onFailed(GtkWidget*, GdkDragContext*, GtkDragResult, gpointer)
{
    failed = true;
    return FALSE;
}

void onEnd(GtkWidget*, GdkDragContext* context, gpointer)
{
    // The target's answer to the drop (XdndFinished), as a file manager reads it.
    say(!failed && gdk_drag_drop_succeeded(context) ? "accepted" : "refused");
    gtk_main_quit();
}

} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    for (int i = 1; i < argc; ++i) {
        gchar* uri = g_filename_to_uri(argv[i], nullptr, nullptr);
        if (uri == nullptr) {
            std::fprintf(stderr, "not an absolute path: %s\n", argv[i]);
            return 2;
        }
        uris.emplace_back(uri);
        g_free(uri);
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Drag Source");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 120);
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(box), gtk_label_new("Files"));
    gtk_container_add(GTK_CONTAINER(window), box);
    GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(box, "drag-begin", G_CALLBACK(onBegin), nullptr);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(onDataGet), nullptr);
    g_signal_connect(box, "drag-failed", G_CALLBACK(onFailed), nullptr);
    g_signal_connect(box, "drag-end", G_CALLBACK(onEnd), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
