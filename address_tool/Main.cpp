/*
 * Builds and runs a small window that edits a stored server address and an optional server list,
 * with its logo and button icons painted in code. The constructor only lays out the widgets; the
 * first show event loads both values into the fields and into Server_IP and Server_List, which a
 * declined confirmation puts back. Apply stays hidden until the user enters the address or edits
 * the list. Clicking it asks for confirmation, checks the list and then writes; a refused list or
 * a failed write is reported and leaves Apply in place. Closing the window saves its placement.
 */
#include "address_tool/Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "address_tool/ServerInfoFile.h"
#include "address_tool/UEditIPAddr.h"
#include "address_tool/UIPAddrUtils.h"
#include "platform/widgets/dialog_service.h"
#include "platform/widgets/placement_store.h"

namespace address_tool {

namespace {
const char* const Caption = "Tavik Systems: Kalvo";
const char* const Heading = "Kalvo Remote Server Address Config";
const char* const Version = "Ver: Y2015.07-1";
const char16_t* const Notice = u"\u00A9 Tavik Systems. All rights reserved.";
const char* const Apply_Warning =
    "You are about to save/change the server IP Address Location.\r\rDo you wish to continue ?";
}  // namespace

// Allocates device pixels but draws in logical units: for size 64 and a ratio of 2 the pixmap is
// 128 x 128, while the coordinates below still run from 0 to 64.
QPixmap Draw_Logo(int size) {
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents, so without this the area outside the rounded corners
    // could show stray pixels.
    pixmap.fill(Qt::transparent);

    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;

    // A rounded tile in the product's blue, lit from the top left.
    QLinearGradient tile(0, 0, s, s);
    tile.setColorAt(0.0, QColor(0x2f, 0x6f, 0xb8));
    tile.setColorAt(1.0, QColor(0x14, 0x3a, 0x6b));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    // Inset by one unit on each side so the smoothed edge is not cut off at the pixmap's border.
    p.drawRoundedRect(QRectF(0, 0, s, s).adjusted(1, 1, -1, -1), s * 0.2, s * 0.2);

    // Three stacked server units, each with its status light.
    const qreal left = s * 0.22, width = s * 0.56, height = s * 0.14, gap = s * 0.06;
    qreal top = s * 0.22;
    for (int unit = 0; unit < 3; ++unit) {
        const QRectF body(left, top, width, height);
        p.setBrush(QColor(255, 255, 255, 235));
        p.drawRoundedRect(body, height * 0.3, height * 0.3);
        p.setBrush(unit == 0 ? QColor(0x3c, 0xd0, 0x70) : QColor(0x2f, 0x6f, 0xb8));
        const qreal light = height * 0.36;
        // drawEllipse takes radii, hence the halves of the light's diameter.
        p.drawEllipse(QPointF(body.left() + height * 0.55, body.center().y()), light / 2,
                      light / 2);
        // The width scales with the logo but never drops below 1, so the line stays visible at
        // small sizes: 64 / 48 gives about 1.33, while 32 / 48 is raised to 1.
        p.setPen(QPen(QColor(0x14, 0x3a, 0x6b, 140), qMax<qreal>(1.0, s / 48)));
        p.drawLine(QPointF(body.left() + width * 0.45, body.center().y()),
                   QPointF(body.right() - height * 0.5, body.center().y()));
        // The next unit's body is filled without an outline, so the line's pen must not carry over
        // into the next pass.
        p.setPen(Qt::NoPen);
        // With s = 100 the units start at 22, 42 and 62 and top ends at 82; taking one gap of 6
        // off again gives 76, the lower edge of the last unit, where the network line starts.
        top += height + gap;
    }

    // Its link to the network below.
    const qreal foot = top - gap;
    p.setPen(
        QPen(QColor(255, 255, 255, 235), qMax<qreal>(1.5, s / 28), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s / 2, foot), QPointF(s / 2, s * 0.86));
    p.drawLine(QPointF(s * 0.3, s * 0.86), QPointF(s * 0.7, s * 0.86));
    return pixmap;
}

namespace {
// Small button glyphs, drawn so they match the logo at any scale.
QIcon buttonIcon(bool apply) {
    // The tick and cross coordinates are fixed for this 16-unit square, so a new size needs new
    // coordinates; the ratio only adds pixels.
    const int size = 16;
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (apply) {
        p.setPen(QPen(QColor(0x2e, 0x9d, 0x57), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(3.5, 8.5);
        tick.lineTo(6.8, 11.8);
        tick.lineTo(12.8, 4.5);
        p.drawPath(tick);
    } else {
        p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
        p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
    }
    return QIcon(pixmap);
}
}  // namespace

// Reads nothing from the folder yet; FormShow fills the fields. The dialog service is held by
// reference and must outlive the window.
TfrmMain::TfrmMain(QString folder, DialogService& dialogs, QWidget* parent)
    : QWidget(parent), folder_(std::move(folder)), dialogs_(dialogs) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(Caption));
    setWindowIcon(QIcon(Draw_Logo(64)));

    // Banner: logo, heading and version on the base colour.
    auto* banner = new QFrame(this);
    banner->setObjectName(QStringLiteral("pnlBanner"));
    // A child widget paints no background of its own unless this is set, so the Base role alone
    // would have no visible effect.
    banner->setAutoFillBackground(true);
    banner->setBackgroundRole(QPalette::Base);

    imgLogo = new QLabel(banner);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(Draw_Logo(56));
    imgLogo->setFixedSize(56, 56);
    imgLogo->setVisible(false);  // FormShow shows it

    lblHeading = new QLabel(banner);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    QFont headingFont = lblHeading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    headingFont.setBold(true);
    lblHeading->setFont(headingFont);

    lblVersion = new QLabel(banner);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setForegroundRole(QPalette::PlaceholderText);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addStretch();
    titles->addWidget(lblHeading);
    titles->addWidget(lblVersion);
    titles->addStretch();
    auto* bannerLayout = new QHBoxLayout(banner);
    bannerLayout->setContentsMargins(16, 12, 16, 12);
    bannerLayout->setSpacing(14);
    bannerLayout->addWidget(imgLogo);
    bannerLayout->addLayout(titles, 1);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    // The address row.
    lblServerIPAddress = new QLabel(QStringLiteral("Server IP Address:"), this);
    lblServerIPAddress->setObjectName(QStringLiteral("lblServerIPAddress"));
    edtIPAddress = new CEditIPAddr(dialogs_, this);
    edtIPAddress->setObjectName(QStringLiteral("edtIPAddress"));
    edtIPAddress->setPreferredSize({145, 21});
    edtIPAddress->setMinimumWidth(125);
    edtIPAddress->setFixedHeight(21);
    lblServerIPAddress->setBuddy(edtIPAddress);
    // The control emits entered only when the focus moves between two widgets of this window. Exit
    // taking the focus at the end of the constructor provides the widget to move from.
    connect(edtIPAddress, &CEditIPAddr::entered, this, &TfrmMain::edtIPAddressEnter);

    auto* addressRow = new QHBoxLayout;
    addressRow->setSpacing(10);
    addressRow->addStretch();
    addressRow->addWidget(lblServerIPAddress);
    addressRow->addWidget(edtIPAddress);
    addressRow->addStretch();

    // The optional list of servers (a primary and its standbys), tried in
    // order by the workstation in place of the single address.
    lblServerList = new QLabel(QStringLiteral("Server List:"), this);
    lblServerList->setObjectName(QStringLiteral("lblServerList"));
    edtServerList = new QLineEdit(this);
    edtServerList->setObjectName(QStringLiteral("edtServerList"));
    edtServerList->setPlaceholderText(QStringLiteral("primary, standby:port (optional)"));
    edtServerList->setMinimumWidth(220);
    lblServerList->setBuddy(edtServerList);
    // textEdited fires for the user's typing only, so the setText calls in FormShow and
    // btnApplyClick do not bring Apply up.
    connect(edtServerList, &QLineEdit::textEdited, this, &TfrmMain::edtIPAddressEnter);
    auto* listRow = new QHBoxLayout;
    listRow->setSpacing(10);
    listRow->addStretch();
    listRow->addWidget(lblServerList);
    listRow->addWidget(edtServerList);
    listRow->addStretch();

    btnApply = new QPushButton(QStringLiteral("   Apply"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnApply->setIcon(buttonIcon(true));
    btnApply->setAutoDefault(false);
    // Hidden until the address is entered; the row keeps its place so the
    // window does not shift when it appears.
    QSizePolicy keepPlace = btnApply->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    btnApply->setSizePolicy(keepPlace);
    btnApply->setVisible(false);
    connect(btnApply, &QPushButton::clicked, this, &TfrmMain::btnApplyClick);

    btnExit = new QPushButton(QStringLiteral("   Exit   "), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setIcon(buttonIcon(false));
    btnExit->setAutoDefault(false);
    connect(btnExit, &QPushButton::clicked, this, &TfrmMain::btnExitClick);

    lblNotice = new QLabel(QString::fromUtf16(Notice), this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setForegroundRole(QPalette::PlaceholderText);
    QFont noticeFont = lblNotice->font();
    noticeFont.setPointSizeF(noticeFont.pointSizeF() * 0.85);
    lblNotice->setFont(noticeFont);

    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(lblNotice, 0, Qt::AlignBottom);
    bottomRow->addStretch();
    bottomRow->addWidget(btnApply);
    bottomRow->addWidget(btnExit);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 20, 16, 12);
    body->setSpacing(0);
    body->addLayout(addressRow);
    body->addSpacing(10);
    body->addLayout(listRow);
    body->addSpacing(20);
    // Takes up any extra height, which keeps the bottom row at the lower edge when the window
    // grows.
    body->addStretch();
    body->addLayout(bottomRow);

    auto* layout = new QVBoxLayout(this);
    // No outer margins, so the banner and the rule run from edge to edge; the body layout carries
    // its own.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(banner);
    layout->addWidget(rule);
    layout->addLayout(body, 1);

    setTabOrder(edtIPAddress, edtServerList);
    setTabOrder(edtServerList, btnApply);
    setTabOrder(btnApply, btnExit);
    // Apply appears when the user goes to the address, not at once.
    btnExit->setFocus();

    resize(440, 230);
    setMinimumSize(minimumSizeHint());
    // Restored after the default size is set, so that resize cannot overwrite the restored
    // placement.
    placement_ = std::make_unique<PlacementStore>(QStringLiteral("w_address_tool.ini"));
    placement_->restore(this);
}

// Defaulted here and not in the header, where PlacementStore is only forward declared: unique_ptr
// needs the complete type to delete it.
TfrmMain::~TfrmMain() = default;

// Show events come again when a hidden or minimised window returns; without the flag each would
// reload the file over what the user has typed.
void TfrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The file is read once, when the window first appears.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // A placement that cannot be saved is reported but does not keep the window open.
    if (!placement_->save(this)) dialogs_.error(placement_->errorString(), this);
    QWidget::closeEvent(event);
}

// The control parses the whole text before touching its fields, so a refused one would leave the
// old address standing; the second setText clears it and cannot throw, as empty text skips the
// parsing. The reason is returned, not shown, so each caller decides what to do with it.
QString TfrmMain::showAddress(const QString& text) {
    try {
        edtIPAddress->setText(text);
        return {};
    } catch (const EIPAddrError& e) {
        edtIPAddress->setText(QString());
        return e.message();
    }
}

void TfrmMain::FormShow() {
    Server_IP = Read_Server_IP(folder_);
    Server_List = Read_Server_List(folder_);
    // Shown exactly as stored, valid or not; the list is checked only on Apply.
    edtServerList->setText(Server_List);
    lblVersion->setText(QString::fromLatin1(Version));
    // The queued call below runs after this method has returned, so it captures the reason by
    // value. Passing this as its context drops the call if the window is destroyed first.
    const QString refused = showAddress(Server_IP);
    // Reported once the window is on screen, so the box has it to sit over.
    if (!refused.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, refused] { dialogs_.error(refused, this); }, Qt::QueuedConnection);
    setWindowTitle(QString::fromLatin1(Caption));
    lblHeading->setText(QString::fromLatin1(Heading));
    imgLogo->setVisible(true);
}

void TfrmMain::edtIPAddressEnter() {
    btnApply->setVisible(true);
}

// Nothing is written until the user has confirmed and the list has passed its check, so a bad list
// also holds back the address.
void TfrmMain::btnApplyClick() {
    if (!dialogs_.confirm(DialogService::Kind::Warning, QString::fromLatin1(Apply_Warning), {},
                          this)) {
        // Back to what was shown at start: the stored address, or empty
        // fields when it was refused then (already reported).
        showAddress(Server_IP);
        edtServerList->setText(Server_List);
        return;
    }
    QString list;
    try {
        // The typed text stays in the field when this throws, ready to be corrected.
        list = Normalise_Server_List(edtServerList->text());
    } catch (const EServerListError& e) {
        dialogs_.error(e.message(), this);
        return;
    }
    // A file without a list keeps the one key it had unless a list is given
    // now; a stored list that was no list is replaced.
    bool listChanged = true;
    try {
        // Compares normalised forms, so a stored "a,b" and a typed "a, b" count as equal and only
        // the address is written. If the stored list throws, listChanged keeps its true.
        listChanged = list != Normalise_Server_List(Server_List);
    } catch (const EServerListError&) {
    }
    try {
        if (listChanged)
            Write_Server_Settings(folder_, edtIPAddress->text().trimmed(), list);
        else
            Write_Server_IP(folder_, edtIPAddress->text().trimmed());
    } catch (const EIniFileError& e) {
        // Nothing was saved, so Apply stays for another try.
        dialogs_.error(e.message(), this);
        return;
    }
    QApplication::beep();
    btnApply->setVisible(false);
}

// close() goes through closeEvent, so leaving by this button saves the placement too.
void TfrmMain::btnExitClick() {
    close();
}

}  // namespace address_tool
