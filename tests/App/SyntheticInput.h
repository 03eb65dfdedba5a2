#pragma once

#include <wx/event.h>

class wxWindow;

// Input as the toolkit would deliver it to a window, without a real pointer
// or keyboard: the event goes through the window's own handlers.
void SendMouse(wxWindow* window, wxEventType type, int x, int y);
void SendKey(wxWindow* window, int keyCode);

// Delivers the events that windows posted to themselves, as the event loop
// does once the current handler has returned.
void DeliverPostedEvents();

// Repaints the window and waits until its paint handlers ran once more, as
// counted by the caller's own paint handler; false when that never happened.
bool PaintNow(wxWindow* window, const int& paintCount);
