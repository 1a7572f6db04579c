#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class AppContext;

// `remote_client --report NAME [options]`: one report written to PDF, XLSX
// or CSV files without a window on screen, for scheduled runs. The
// report's choices are filled from the options by its definition, and the
// run goes the windows' way (script, template, audit entries) up to the
// point where the preview would open; the files are written there instead.

// Texts the runner writes: one line of failure, progress, help.
struct Runner_Streams {
    std::function<void(const QString&)> out;  // standard output (the help)
    std::function<void(const QString&)> err;  // standard error
    bool progress = false;                    // progress lines on `err`
};

// The runner's source in the audit trail and the exception log.
inline constexpr const char* Runner_Source = "Report_Runner";

// True when the command line holds anything at all: the window program
// takes no arguments, so whatever is given is the runner's to run, to
// answer (--help) or to refuse in one line, none of it needing a display.
bool Is_Report_Command(int argc, char** argv);

// The whole process: the application without a display, the settings
// folder the window program uses, the data module's connection. Returns
// the exit status (0, or 1 after one line on standard error).
int Report_Runner_Main(int argc, char** argv);

// The run over a context whose session values are set (as the main window
// sets them before the data module runs): reads the options, connects
// through the data module, runs the report and writes its files.
// `arguments` without the program name. Returns the exit status.
int Run_Report_Command(AppContext& context, const QStringList& arguments,
                       const Runner_Streams& streams);

// The report names the runner knows, in the order the help lists them.
QStringList Runner_Report_Names();
