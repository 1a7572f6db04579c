#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace report {

// What the preview asks of the desktop: file names, the printer dialog,
// opening an exported file and telling the user what happened. Tests put
// their own in; the program may route the messages through its own boxes.
class PreviewServices {
public:
    virtual ~PreviewServices() = default;

    // A path to write, or empty when the user cancels.
    virtual QString saveFileName(QWidget* parent, const QString& caption,
                                 const QString& suggestedName, const QString& filter) = 0;
    // Lets the user choose printer and pages (1 to pageCount); false when cancelled.
    virtual bool choosePrinter(QWidget* parent, QPrinter& printer, int pageCount) = 0;
    // Opens a written file in the program the desktop keeps for its kind;
    // false when the desktop has none (or no launcher at all).
    virtual bool openFile(const QString& path) = 0;
    // Texts use "\r\r" between paragraphs.
    virtual void showError(QWidget* parent, const QString& text) = 0;
    virtual void showInformation(QWidget* parent, const QString& text) = 0;
};

// The real dialogs and the desktop's file associations. Save dialogs start
// in the folder last saved to, else in the user's documents folder (the
// home folder where there is none), never in the working folder.
class DesktopPreviewServices : public PreviewServices {
public:
    QString saveFileName(QWidget* parent, const QString& caption, const QString& suggestedName,
                         const QString& filter) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer, int pageCount) override;
    bool openFile(const QString& path) override;
    void showError(QWidget* parent, const QString& text) override;
    void showInformation(QWidget* parent, const QString& text) override;

    // The folder the next save dialog starts in; empty for the documents folder.
    void setStartFolder(const QString& folder) { lastFolder_ = folder; }
    // The folder of the last file chosen, or the start folder.
    const QString& lastFolder() const { return lastFolder_; }
    // Where the next save dialog starts: the last folder while it exists,
    // else defaultFolder().
    QString startFolder() const;
    // Where a save dialog starts when no usable folder was used before.
    static QString defaultFolder();

private:
    QString lastFolder_;
};

}  // namespace report
