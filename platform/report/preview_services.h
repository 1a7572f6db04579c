#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace report {

// What the preview asks of the desktop: file names, the printer dialog,
// opening an exported file and showing an error. Tests put their own in.
class PreviewServices {
public:
    virtual ~PreviewServices() = default;

    // A path to write, or empty when the user cancels.
    virtual QString saveFileName(QWidget* parent, const QString& caption,
                                 const QString& suggestedName, const QString& filter) = 0;
    // Lets the user choose printer and pages (1 to pageCount); false when cancelled.
    virtual bool choosePrinter(QWidget* parent, QPrinter& printer, int pageCount) = 0;
    // Opens a written file in the program the desktop keeps for its kind.
    virtual void openFile(const QString& path) = 0;
    virtual void showError(QWidget* parent, const QString& text) = 0;
};

// The real dialogs and the desktop's file associations.
class DesktopPreviewServices final : public PreviewServices {
public:
    QString saveFileName(QWidget* parent, const QString& caption, const QString& suggestedName,
                         const QString& filter) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer, int pageCount) override;
    void openFile(const QString& path) override;
    void showError(QWidget* parent, const QString& text) override;
};

}  // namespace report
