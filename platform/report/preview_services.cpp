/*
 * Answers the preview's requests with Qt's dialogs and the desktop. A file chosen in the save
 * dialog sets lastFolder_, which startFolder() checks again before the next dialog. Message texts
 * get their line breaks just before a box shows them.
 */
#include "platform/report/preview_services.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUrl>

#include "platform/report/print_api.h"

namespace report {

namespace {
QString paragraphs(QString text) {
    return text.replace(QStringLiteral("\r\r"), QStringLiteral("\n\n"));
}
}  // namespace

// writableLocation() can name a folder that does not exist, hence the check.
QString DesktopPreviewServices::defaultFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists()) return documents;
    return QDir::homePath();
}

QString DesktopPreviewServices::startFolder() const {
    return !lastFolder_.isEmpty() && QDir(lastFolder_).exists() ? lastFolder_ : defaultFolder();
}

QString DesktopPreviewServices::saveFileName(QWidget* parent, const QString& caption,
                                             const QString& suggestedName, const QString& filter) {
    const QString path = QFileDialog::getSaveFileName(
        parent, caption, QDir(startFolder()).filePath(suggestedName), filter);
    // Cancelling keeps the remembered folder; choosing /data/out/Report.pdf sets it to /data/out,
    // even if the export fails later.
    if (!path.isEmpty()) lastFolder_ = QFileInfo(path).absolutePath();
    return path;
}

// Also false when the print module cannot be loaded, after an error message.
bool DesktopPreviewServices::choosePrinter(QWidget* parent, QPrinter& printer, int pageCount) {
    QString missing;
    if (const Print_Api* api = printApi(&missing)) return api->choose(parent, printer, pageCount);
    showError(parent, QStringLiteral("The report cannot be printed: ") + missing);
    return false;
}

bool DesktopPreviewServices::openFile(const QString& path) {
    // A desktop without a launcher complains on the console; the preview
    // tells the user instead, so the complaint is dropped for this one call.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // fromLocalFile() keeps characters such as # and % as part of the path; parsed as a URL they
    // would have a special meaning.
    const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    // The handler is shared by the whole process, so the previous one is put back at once.
    qInstallMessageHandler(previous);
    return opened;
}

void DesktopPreviewServices::showError(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QString(), paragraphs(text));
}

void DesktopPreviewServices::showInformation(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QString(), paragraphs(text));
}

}  // namespace report
