#pragma once

// Starts the toolkit for targets that run application code: the application
// object is of the windowed kind the program has, so code written for it
// (wxTheApp is a wxApp there, and runs what is called after) works unchanged,
// but it starts as a console one does, without a display. Once per run.
void startToolkitWithoutDisplay();
