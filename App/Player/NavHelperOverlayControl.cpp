/*
 * Connects the DVD helper's buttons and sub-picture with the media control. Pointer positions are
 * moved from the control into the aspect-fitted picture before the helper looks for a button
 * there, while keys either drive the helper or go on to the window. In the other direction the
 * helper's pixels become an overlay picture. Until SetNavHelper supplies a helper, input is passed
 * on and the overlay stays empty. The control must outlive this object, whose destructor unbinds
 * from it.
 */
#include "Player/NavHelperOverlayControl.h"

#include "playback/RemuxNavHelper.h"

#include <wx/intl.h>
#include <wx/window.h>

namespace {

// The caller passes only the four arrow keys, so the default case stands for WXK_DOWN.
Zida::RemuxNavHelper::RelativeButton arrowDirection(int keyCode)
{
    switch (keyCode) {
    case WXK_LEFT:
        return Zida::RemuxNavHelper::Left;
    case WXK_UP:
        return Zida::RemuxNavHelper::Up;
    case WXK_RIGHT:
        return Zida::RemuxNavHelper::Right;
    default:
        return Zida::RemuxNavHelper::Down;
    }
}

} // namespace

// The hint is translated and encoded once here, so TakeSubpicture, which may run on another
// thread, needs no translation call.
NavHelperOverlayControl::NavHelperOverlayControl(wxWindow* control, std::function<wxSize()> videoSize)
    : m_control(control)
    , m_videoSize(std::move(videoSize))
    , m_buttonCursor(wxCURSOR_HAND)
    , m_hintText(_("Please select a button to continue").utf8_string())
{
    m_control->Bind(wxEVT_MOTION, &NavHelperOverlayControl::OnMotion, this);
    m_control->Bind(wxEVT_LEFT_DOWN, &NavHelperOverlayControl::OnLeftClick, this);
    m_control->Bind(wxEVT_KEY_DOWN, &NavHelperOverlayControl::OnKeyDown, this);
}

NavHelperOverlayControl::~NavHelperOverlayControl()
{
    // Each Unbind must name the same method and object as its Bind, or the control would go on
    // calling an object that is gone.
    m_control->Unbind(wxEVT_MOTION, &NavHelperOverlayControl::OnMotion, this);
    m_control->Unbind(wxEVT_LEFT_DOWN, &NavHelperOverlayControl::OnLeftClick, this);
    m_control->Unbind(wxEVT_KEY_DOWN, &NavHelperOverlayControl::OnKeyDown, this);
}

void NavHelperOverlayControl::SetNavHelper(Zida::RemuxNavHelper* helper)
{
    m_navHelper = helper;
}

Platform::OverlayPicture NavHelperOverlayControl::TakeSubpicture() const
{
    if (!m_navHelper)
        return Platform::OverlayPicture();
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    m_navHelper->getSubpictureData(&pixels, width, height);
    Platform::OverlayPicture picture = Platform::OverlayPicture::fromRGBA(pixels, width, height);
    if (m_navHelper->buttonHintMode())
        picture.text = m_hintText;
    return picture;
}

wxRect NavHelperOverlayControl::GetPictureRect() const
{
    const wxSize client = m_control->GetClientSize();
    const wxSize video = m_videoSize();
    // Until both sizes are known the whole client area counts as the picture, which also keeps
    // zero out of the divisions below.
    if (video.x <= 0 || video.y <= 0 || client.x <= 0 || client.y <= 0)
        return wxRect(wxPoint(0, 0), client);
    // The sink keeps the picture's proportions: bars left and right, or
    // above and below.
    wxSize fitted(client.x, static_cast<int>(static_cast<long long>(client.x) * video.y / video.x));
    // The width is fitted first, and the height only if that is too tall. A 1920x1080 video in a
    // 1920x800 control would need 1080 rows, so it becomes 1422x800 with its left edge at 249. The
    // products are 64-bit so that large sizes cannot overflow.
    if (fitted.y > client.y)
        fitted = wxSize(static_cast<int>(static_cast<long long>(client.y) * video.x / video.y), client.y);
    return wxRect(wxPoint((client.x - fitted.x) / 2, (client.y - fitted.y) / 2), fitted);
}

// The size is passed on with each event, since the control may have been resized in between.
// Points in the bars come out negative or beyond the picture. With the picture's corner at (249,
// 0), control point (300, 50) becomes (51, 50). Callers check for a helper first.
wxPoint NavHelperOverlayControl::ToPicture(const wxPoint& point) const
{
    const wxRect picture = GetPictureRect();
    m_navHelper->setDisplaySize(picture.width, picture.height);
    return point - picture.GetTopLeft();
}

void NavHelperOverlayControl::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    if (!m_navHelper)
        return;
    const wxPoint at = ToPicture(event.GetPosition());
    const bool onButton = m_navHelper->selectAtPos(at.x, at.y);
    m_control->SetCursor(onButton ? m_buttonCursor : *wxSTANDARD_CURSOR);
}

void NavHelperOverlayControl::OnLeftClick(wxMouseEvent& event)
{
    // Skipping lets the default handling of a click, such as taking the focus, still run.
    event.Skip();
    if (!m_navHelper)
        return;
    const wxPoint at = ToPicture(event.GetPosition());
    m_navHelper->activateAtPos(at.x, at.y);
}

void NavHelperOverlayControl::OnKeyDown(wxKeyEvent& event)
{
    // A key with a modifier is never a menu key but the window's shortcut
    // (Alt+Return full screen, Ctrl+M the disc's menu), in a menu as in a
    // title.
    if (!m_navHelper || event.HasAnyModifiers()) {
        event.Skip();
        return;
    }
    // Arrows move a menu's highlight; inside a title they seek, as they do
    // in a film.
    const bool menuKeys = m_navHelper->isInMenu();
    switch (event.GetKeyCode()) {
    // Return goes to the helper inside a title as well, unlike the arrows.
    case WXK_RETURN:
    case WXK_EXECUTE:
        m_navHelper->activateButton();
        break;
    case WXK_LEFT:
    case WXK_UP:
    case WXK_RIGHT:
    case WXK_DOWN:
        if (menuKeys)
            m_navHelper->selectRelativeButton(arrowDirection(event.GetKeyCode()));
        else
            event.Skip();
        break;
    case WXK_BACK:
    case 'M':
        // Kept from the window, which would otherwise act on them.
        break;
    default:
        event.Skip();
        break;
    }
}
