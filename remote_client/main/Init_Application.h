#pragma once

#include <QString>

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

// The installed package's name: its data lies in <prefix>/share/<name>/.
inline constexpr const char* Package_Name = "kalvo-remote";

// Where this run's settings files and report templates are (see
// os::programFolders): beside the program in a build or a copied folder,
// else the installed layout's. Call after Init_Application.
struct Program_Folders {
    QString settings;  // the program folder of the settings files
    QString reports;   // the templates' folder
};
Program_Folders Find_Program_Folders();
