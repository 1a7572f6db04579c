#pragma once

class AppContext;

// The program's way of showing a window modally: AppContext::Show_Modal runs
// the window's own event loop (QDialog::exec). Every context the program or a
// test makes starts with it; a test replaces it to drive a window instead.
void Use_Modal_Windows(AppContext& context);
