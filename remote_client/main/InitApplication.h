#pragma once

// Names the program for the platform: the organisation and program names that
// place the configuration folder. Call once, right after the QApplication is
// made; the program entry and the window tests share it, so the tests see the
// windows' captions as the program shows them.
//
// No application display name is set: the platform would append it to every
// window's title (" — Ostra Remote"), and each window's caption has to read
// exactly as the window sets it. The application title is instead the
// default caption of the program's message boxes (Application_Title).
void Init_Application();
