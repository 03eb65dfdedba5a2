#include "Components/WebViewHelper.h"

#include <wx/webview.h>

#include <webkit2/webkit2.h>

namespace {

WebKitWebView* webKitViewOf(wxWebView* view)
{
    if (view == nullptr)
        return nullptr;
    auto* native = static_cast<GObject*>(view->GetNativeBackend());
    return native != nullptr && WEBKIT_IS_WEB_VIEW(native) ? WEBKIT_WEB_VIEW(native) : nullptr;
}

WebKitSettings* settingsOf(wxWebView* view)
{
    WebKitWebView* const native = webKitViewOf(view);
    return native != nullptr ? webkit_web_view_get_settings(native) : nullptr;
}

// A message a page posted, as the text the application reads: a string as
// it is, any other value as its JSON.
wxString messageText(WebKitJavascriptResult* result)
{
    JSCValue* const value = webkit_javascript_result_get_js_value(result);
    gchar* const text = jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
    const wxString message = text != nullptr ? wxString::FromUTF8(text) : wxString();
    g_free(text);
    return message;
}

void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    auto* const view = static_cast<wxWebView*>(data);
    wxWebViewEvent event(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, view->GetId(), view->GetCurrentURL(), "",
                         wxWEBVIEW_NAV_ACTION_NONE);
    event.SetString(messageText(result));
    event.SetEventObject(view);
    view->HandleWindowEvent(event);
}

} // namespace

void WebViewHelper::PrepareProcess()
{
    // WebKitGTK's accelerated compositing does not draw again an area of a
    // view that another window uncovers on an X server without a
    // compositing manager: a closed dialog leaves part of the page blank, a
    // tooltip that went leaves its rectangle. Without it the views draw what
    // is uncovered. WebKitGTK reads the variable when the first view is
    // made; a value the user has set stays.
    g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
}

wxWebView* WebViewHelper::NewWebView(wxWindow* parent, int id, const wxString& url, const wxPoint& pos,
                                     const wxSize& size, const wxString& backend, long style, const wxString& name,
                                     bool)
{
    return wxWebView::New(parent, id, url, pos, size, backend, style, name);
}

bool WebViewHelper::DisableScripts(wxWebView* view)
{
    WebKitSettings* settings = settingsOf(view);
    if (settings == nullptr)
        return false;
    // The page's own scripts (script elements, event attributes,
    // "javascript:" links) are off; the application's calls still run.
    webkit_settings_set_enable_javascript_markup(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    return true;
}

bool WebViewHelper::LeaveDropsToWindow(wxWebView* view)
{
    WebKitWebView* const native = webKitViewOf(view);
    if (native == nullptr)
        return false;
    // Without a drop site of its own, GTK hands the drop to the nearest
    // window above the view that has one.
    gtk_drag_dest_unset(GTK_WIDGET(native));
    return true;
}

bool WebViewHelper::ScriptsEnabled(wxWebView* view)
{
    WebKitSettings* settings = settingsOf(view);
    return settings != nullptr && webkit_settings_get_enable_javascript(settings) &&
           webkit_settings_get_enable_javascript_markup(settings);
}

bool WebViewHelper::DrawAnew(wxWebView* view)
{
    WebKitWebView* const native = webKitViewOf(view);
    if (native == nullptr)
        return false;
    GtkWidget* const widget = GTK_WIDGET(native);
    GtkAllocation place;
    gtk_widget_get_allocation(widget, &place);
    if (!gtk_widget_get_mapped(widget) || place.height < 2)
        return false;
    // The toolkit allocates only a widget whose size it has asked.
    gtk_widget_get_preferred_size(widget, nullptr, nullptr);
    GtkAllocation shorter = place;
    --shorter.height;
    gtk_widget_size_allocate(widget, &shorter);
    gtk_widget_size_allocate(widget, &place);
    return true;
}

bool WebViewHelper::AddMessageHandler(wxWebView* view, const wxString& name)
{
    WebKitWebView* const native = webKitViewOf(view);
    if (native == nullptr)
        return false;
    WebKitUserContentManager* const manager = webkit_web_view_get_user_content_manager(native);
    const wxString signal = "script-message-received::" + name;
    const gulong connection = g_signal_connect(manager, signal.utf8_str(), G_CALLBACK(onScriptMessage), view);
    if (!webkit_user_content_manager_register_script_message_handler(manager, name.utf8_str())) {
        g_signal_handler_disconnect(manager, connection);
        return false;
    }
    // No message may reach the view once it is going.
    g_object_ref(manager);
    view->Bind(wxEVT_DESTROY, [view, manager, connection](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == view) {
            g_signal_handler_disconnect(manager, connection);
            g_object_unref(manager);
        }
        event.Skip();
    });
    return true;
}
