#pragma once

class AppContext;

// Makes the reference-data windows known to the program under the class
// names the ribbon opens ("TfrmDivision", "TfrmExtensions", ...). Called
// once at program start.
void Register_Reference_Windows(AppContext& context);
