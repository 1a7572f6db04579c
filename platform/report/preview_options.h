#pragma once

#include <QString>

namespace report {

// What the program settles for every preview's exports; the engine names
// no product of its own, so an empty text leaves the property out.
struct ExportSettings {
    QString pdfCreator;
    QString pdfAuthor;
    QString pdfSubject;
    bool openPdfAfterExport = true;
};

struct PreviewOptions {
    QString windowTitle;  // empty: the report's title
    ExportSettings exports;
    bool maximized = true;
};

}  // namespace report
