#pragma once

#include <QString>
#include <QStringList>

// Parts of a program kept in shared modules of their own (the mail
// transport, the spreadsheet writer), loaded the first time they are used,
// so that a start maps and binds only what its first window needs. A module
// exports plain C entry points; it never calls back into the program.
namespace os {

// Where modules are looked for, in order: the folder "modules" beside the
// program (a build, a copied or a Windows installation), then
// <prefix>/lib/kalvo-remote for a program in <prefix>/bin (the Unix
// installation).
QStringList moduleFolders();

struct ModuleEntry {
    void* address = nullptr;  // null when the module or the entry is missing
    QString error;            // why, naming the module and where it was looked for
};

// The entry point `symbol` of the module `name` (its base name: "kalvo_smtp"
// is libkalvo_smtp.so or kalvo_smtp.dll). The module is loaded once and
// stays loaded; safe to call from any thread.
ModuleEntry moduleEntry(const QString& name, const char* symbol);

// The same, as a typed function pointer.
template <typename Function>
Function* moduleFunction(const QString& name, const char* symbol, QString* error) {
    const ModuleEntry entry = moduleEntry(name, symbol);
    if (error) *error = entry.error;
    return reinterpret_cast<Function*>(entry.address);
}

}  // namespace os
