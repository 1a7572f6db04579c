// The ribbon: pages, groups and captions exactly as given, page switching by
// tab clicks, disabled buttons, the application menu's choices, and the
// picture set every window draws from.

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "platform/widgets/icons.h"
#include "platform/widgets/ribbon_application_menu.h"
#include "platform/widgets/ribbon_bar.h"
#include "platform/widgets/ribbon_button.h"

namespace {

// Widgets added to a shown parent appear, and layouts settle, over a few
// turns of the event loop.
void settle() {
    // The count is fixed and nothing is waited for, so work that a timer starts later is not
    // covered.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// A ribbon shaped like the main window's: a report page with captioned
// groups, an edit page whose group has no caption, a view page.
struct Ribbon {
    // The bar is held by value and the pointers below refer to widgets inside it, so they must not
    // be deleted here and end with the bar.
    RibbonBar bar;
    RibbonPage* reports;
    RibbonPage* edit;
    RibbonPage* view;
    RibbonGroup* company;
    RibbonGroup* editGroup;
    QToolButton* top;
    QToolButton* companyInfo;
    QToolButton* liveRecords;

    Ribbon() {
        reports = bar.addPage(QStringLiteral("Basic Reports"), QStringLiteral("pageReports"));
        company = reports->addGroup(QStringLiteral("Company"), QStringLiteral("groupCompany"));
        top = company->addLargeButton(QStringLiteral("AdvGlow_TopReport"), QStringLiteral("Top "),
                                      kalvoIcon(QStringLiteral("report_top")));
        reports->addGroup(QStringLiteral("Division / Department"))
            ->addLargeButton(QStringLiteral("AdvGlow_DepSummary"),
                             QStringLiteral("Department Summary"),
                             kalvoIcon(QStringLiteral("report_dep_summary")));
        edit = bar.addPage(QStringLiteral("Edit"));
        editGroup = edit->addGroup(QString());
        companyInfo = editGroup->addLargeButton(QStringLiteral("AdvGlow_Company"),
                                                QStringLiteral("&Company Info"),
                                                kalvoIcon(QStringLiteral("edit_company")));
        view = bar.addPage(QStringLiteral("View"));
        liveRecords = view->addGroup(QString())->addLargeButton(
            QStringLiteral("AdvGlow_LiveRecords"), QStringLiteral(" Live Call Records "),
            kalvoIcon(QStringLiteral("view_live_records")));
        bar.resize(900, bar.sizeHint().height());
        bar.show();
        // ASSERT_TRUE can't be used in a constructor because it returns from the function, so a
        // window that never appears is recorded as a failure and the test body still runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&bar));
    }
};

}  // namespace

TEST(RibbonBar, KeepsPagesGroupsAndCaptionsExactlyAsGiven) {
    Ribbon r;
    // Comparing the findChild() result with the pointer the builder returned checks the object
    // name and the place in the widget tree at once.
    EXPECT_EQ(r.bar.findChild<RibbonPage*>(QStringLiteral("pageReports")), r.reports);
    // This page was added second and without an object name; the name expected in its place ends
    // in 1, its zero-based position.
    EXPECT_EQ(r.edit->objectName(), QStringLiteral("ribbonPage_1"));
    EXPECT_EQ(r.bar.findChild<RibbonGroup*>(QStringLiteral("groupCompany")), r.company);
    EXPECT_EQ(r.company->caption(), QStringLiteral("Company"));
    EXPECT_EQ(r.bar.tabButton(0)->text(), QStringLiteral("Basic Reports"));

    // Blanks and accelerators survive; the accelerator is not turned into a
    // second, stripped caption.
    const struct {
        // A plain C string, so that it can be streamed straight into the failure messages below.
        const char* name;
        QString text;
    } buttons[] = {{"AdvGlow_TopReport", QStringLiteral("Top ")},
                   {"AdvGlow_DepSummary", QStringLiteral("Department Summary")},
                   {"AdvGlow_Company", QStringLiteral("&Company Info")},
                   {"AdvGlow_LiveRecords", QStringLiteral(" Live Call Records ")}};
    for (const auto& b : buttons) {
        auto* found = r.bar.findChild<QToolButton*>(QString::fromLatin1(b.name));
        // Fatal on purpose, since the next check dereferences the pointer.
        ASSERT_NE(found, nullptr) << b.name;
        EXPECT_EQ(found->text(), b.text) << b.name;
    }

    // A long caption breaks onto two lines at a blank; the display never
    // changes the button's own text.
    auto* summary = static_cast<RibbonButton*>(
        r.bar.findChild<QToolButton*>(QStringLiteral("AdvGlow_DepSummary")));
    EXPECT_EQ(summary->captionLines(),
              QStringList({QStringLiteral("Department"), QStringLiteral("Summary")}));
    // The blank at the end of "Top " must not produce a second, empty line. The static_cast checks
    // nothing at run time, so it holds only as long as addLargeButton() creates RibbonButton
    // objects.
    EXPECT_EQ(static_cast<RibbonButton*>(r.top)->captionLines(),
              QStringList{QStringLiteral("Top")});

    // Only captioned groups show a caption line.
    EXPECT_TRUE(
        r.company->findChild<QLabel*>(QStringLiteral("ribbonGroupCaption"))->isVisibleTo(&r.bar));
    EXPECT_FALSE(
        r.editGroup->findChild<QLabel*>(QStringLiteral("ribbonGroupCaption"))->isVisibleTo(&r.bar));

    // The first page is the one showing at start.
    EXPECT_EQ(r.bar.currentIndex(), 0);
    // Each button stands in for its page: top sits on page 0 and companyInfo on page 1, so exactly
    // one of the two may be visible.
    EXPECT_TRUE(r.top->isVisible());
    EXPECT_FALSE(r.companyInfo->isVisible());
}

TEST(RibbonBar, TabClicksSwitchPagesAndSignalOncePerChange) {
    Ribbon r;
    QSignalSpy changed(&r.bar, &RibbonBar::currentPageChanged);

    QTest::mouseClick(r.bar.tabButton(2), Qt::LeftButton);
    EXPECT_EQ(r.bar.currentIndex(), 2);
    ASSERT_EQ(changed.count(), 1);
    // takeFirst() also empties the spy, so the count of 0 checked after the next click covers that
    // click alone.
    EXPECT_EQ(changed.takeFirst().at(0).toInt(), 2);
    EXPECT_TRUE(r.liveRecords->isVisible());
    EXPECT_FALSE(r.top->isVisible());

    // Clicking the current tab again keeps it selected and says nothing.
    QTest::mouseClick(r.bar.tabButton(2), Qt::LeftButton);
    // A second click on an ordinary checkable button would uncheck it, so the checked state is
    // tested as well as the missing signal.
    EXPECT_TRUE(r.bar.tabButton(2)->isChecked());
    EXPECT_EQ(changed.count(), 0);

    QTest::mouseClick(r.bar.tabButton(1), Qt::LeftButton);
    EXPECT_EQ(r.bar.currentIndex(), 1);
    EXPECT_FALSE(r.bar.tabButton(2)->isChecked());
    EXPECT_TRUE(r.companyInfo->isVisible());

    // The pages run from 0 to 2, so 7 is out of range and must be ignored: page 1 stays current,
    // and the one signal counted is from the tab click before.
    r.bar.setCurrentPage(7);
    EXPECT_EQ(r.bar.currentIndex(), 1);
    EXPECT_EQ(changed.count(), 1);
}

TEST(RibbonBar, DisabledButtonIgnoresClicksUntilEnabledAgain) {
    Ribbon r;
    QSignalSpy clicked(r.top, &QToolButton::clicked);
    r.top->setEnabled(false);
    QTest::mouseClick(r.top, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 0);

    // The same click at the same spot now counts, which shows that the zero above came from the
    // disabled state and not from a click that missed the button.
    r.top->setEnabled(true);
    QTest::mouseClick(r.top, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(RibbonBar, NarrowWindowScrollsThePageInsteadOfSqueezingButtons) {
    Ribbon r;
    RibbonGroup* wide = r.reports->addGroup(QStringLiteral("Extension"));
    QToolButton* last = nullptr;
    // After the loop, last points to the sixth and rightmost button, the one pushed furthest out
    // of a narrow page.
    for (int i = 0; i < 6; ++i)
        last = wide->addLargeButton(QStringLiteral("wide_%1").arg(i), QStringLiteral("Overview"),
                                    kalvoIcon(QStringLiteral("report_ext_overview")));
    r.bar.resize(260, r.bar.height());
    // The new group and the new width need a few turns of the event loop before positions and
    // arrow visibility can be read.
    settle();

    auto* left = r.reports->findChild<QAbstractButton*>(QStringLiteral("ribbonScrollLeft"));
    auto* right = r.reports->findChild<QAbstractButton*>(QStringLiteral("ribbonScrollRight"));
    ASSERT_TRUE(left && right);
    EXPECT_FALSE(left->isVisible());
    ASSERT_TRUE(right->isVisible());
    // Being at its size hint shows that the button was not squeezed to fit the 260 pixel bar.
    EXPECT_EQ(last->size(), last->sizeHint());
    // A lambda, because scrolling moves the button and its position must be mapped afresh for each
    // check. The result is in page coordinates: in a page 260 wide, an edge at 700 would lie out
    // of view to the right.
    const auto rightEdge = [&] { return last->mapTo(r.reports, QPoint(last->width(), 0)).x(); };
    EXPECT_GT(rightEdge(), r.reports->width());

    // The right arrow hides once the end is reached, which ends the loop; the limit of 20 clicks
    // keeps a ribbon that never gets there from hanging the test.
    for (int i = 0; i < 20 && right->isVisible(); ++i) QTest::mouseClick(right, Qt::LeftButton);
    EXPECT_FALSE(right->isVisible());
    EXPECT_TRUE(left->isVisible());
    EXPECT_LE(rightEdge(), r.reports->width());
    EXPECT_EQ(last->size(), last->sizeHint());

    // Wide enough again: everything in place, no arrows.
    r.bar.resize(2000, r.bar.height());
    settle();
    EXPECT_FALSE(left->isVisible());
    EXPECT_FALSE(right->isVisible());
    EXPECT_LT(r.top->mapTo(r.reports, QPoint(0, 0)).x(), 20);
}

TEST(RibbonBar, QuickAccessAndApplicationButtonsSitInTheTopRow) {
    Ribbon r;
    auto* closed = new RibbonApplicationButton;
    closed->setObjectName(QStringLiteral("AdvButton_Closed"));
    auto* open = new RibbonApplicationButton;
    open->setObjectName(QStringLiteral("AdvButton_Open"));
    // Both buttons were created without a parent. The findChild() below looks for closed under the
    // bar, so adding it must make it part of the bar's widget tree, which then also deletes it.
    r.bar.addApplicationButton(closed);
    r.bar.addApplicationButton(open);
    open->hide();
    QToolButton* show =
        r.bar.addQuickAccessButton(QStringLiteral("AdvGlow_ShowLive"), QStringLiteral("Show"),
                                   kalvoIcon(QStringLiteral("quick_show")));
    EXPECT_EQ(r.bar.findChild<QToolButton*>(QStringLiteral("AdvGlow_ShowLive")), show);
    EXPECT_EQ(show->text(), QStringLiteral("Show"));
    EXPECT_EQ(r.bar.findChild<RibbonApplicationButton*>(QStringLiteral("AdvButton_Closed")),
              closed);

    // Both above the page panel, and the round button reacts only on its disc.
    settle();
    // The top edge of a button on the page serves as the reference height. Mapping the point (0,
    // height) of the other two gives their bottom edges in the same bar coordinates.
    const int panelTop = r.top->mapTo(&r.bar, QPoint(0, 0)).y();
    EXPECT_LT(show->mapTo(&r.bar, QPoint(0, show->height())).y(), panelTop);
    EXPECT_LE(closed->mapTo(&r.bar, QPoint(0, closed->height())).y(), panelTop);
    QSignalSpy clicked(closed, &QToolButton::clicked);
    // The corner lies inside the widget's rectangle but outside its disc: in a 40 by 40 button,
    // (1, 1) is about 27 pixels from the centre while the radius is 20. The next click names no
    // position and so lands in the centre.
    QTest::mouseClick(closed, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseClick(closed, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

namespace {

// The order of the members matters. The window is built first because the other two are given its
// address, and it is destroyed last, so the menu, held by value, is gone before the window deletes
// its remaining children, among them the anchor button.
struct Menu {
    QWidget anchorWindow;
    RibbonApplicationButton* anchor = new RibbonApplicationButton(&anchorWindow);
    RibbonApplicationMenu menu{&anchorWindow};

    Menu() {
        menu.setTitle(QStringLiteral("Select Menu Item..."));
        // The order of these calls sets the indexes the tests expect: Password 0, Audit Trail 1,
        // Exception Trail 2.
        menu.addItem(QStringLiteral("&Password"), QStringLiteral("&Enter Password"));
        menu.addItem(QStringLiteral("&Audit Trail"), QStringLiteral("View Audit Trail"));
        menu.addItem(QStringLiteral("&Exception Trail"), QStringLiteral("View Exceptions"));
        anchorWindow.resize(300, 200);
        anchorWindow.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&anchorWindow));
    }
    // A choice closes the menu, so the tests call this again before each new one.
    void open() {
        menu.popupUnder(anchor);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&menu));
    }
};

}  // namespace

TEST(RibbonApplicationMenu, ItemAndSubItemBothReportTheItemsIndex) {
    Menu m;
    EXPECT_EQ(m.menu.title(), QStringLiteral("Select Menu Item..."));
    EXPECT_EQ(m.menu.itemButton(0)->text(), QStringLiteral("&Password"));
    EXPECT_EQ(m.menu.subItemButton(0)->text(), QStringLiteral("&Enter Password"));
    QSignalSpy chosen(&m.menu, &RibbonApplicationMenu::itemChosen);
    QSignalSpy exited(&m.menu, &RibbonApplicationMenu::exitChosen);

    for (int index = 0; index < 3; ++index) {
        m.open();
        QTest::mouseClick(m.menu.itemButton(index), Qt::LeftButton);
        EXPECT_FALSE(m.menu.isVisible()) << "item " << index;
        ASSERT_EQ(chosen.count(), 1) << "item " << index;
        // Taking the signal out leaves the spy empty, so the next count of 1 again means exactly
        // one signal for one choice.
        EXPECT_EQ(chosen.takeFirst().at(0).toInt(), index);

        // The sub-item shows once its item is the current one; here reached
        // with the arrow keys as a keyboard user would.
        m.open();
        // Relies on each opening starting at item 0, whatever was chosen before: index 2 takes two
        // presses. If the menu remembered item 1, one press would lead to item 2 and the check for
        // sub-item 1 would fail.
        for (int step = 0; step < index; ++step) QTest::keyClick(&m.menu, Qt::Key_Down);
        ASSERT_TRUE(m.menu.subItemButton(index)->isVisible()) << "sub-item " << index;
        QTest::mouseClick(m.menu.subItemButton(index), Qt::LeftButton);
        EXPECT_FALSE(m.menu.isVisible());
        ASSERT_EQ(chosen.count(), 1) << "sub-item " << index;
        EXPECT_EQ(chosen.takeFirst().at(0).toInt(), index);
    }
    // Checked after the loop, so it covers all six choices: none of them may also report an exit.
    EXPECT_EQ(exited.count(), 0);
}

TEST(RibbonApplicationMenu, AcceleratorLettersAndExit) {
    Menu m;
    QSignalSpy chosen(&m.menu, &RibbonApplicationMenu::itemChosen);
    QSignalSpy exited(&m.menu, &RibbonApplicationMenu::exitChosen);

    // "E" marks both "&Exception Trail" and the visible "&Enter Password";
    // the letter belongs to the item.
    const struct {
        Qt::Key key;
        int index;
    } letters[] = {{Qt::Key_A, 1}, {Qt::Key_E, 2}, {Qt::Key_P, 0}};
    for (const auto& l : letters) {
        m.open();
        // The key is sent to the Password item's button each time, so A and E show that a letter
        // is matched against the other items and not just the one that receives it.
        QTest::keyClick(m.menu.itemButton(0), l.key);
        ASSERT_EQ(chosen.count(), 1) << l.index;
        EXPECT_EQ(chosen.takeFirst().at(0).toInt(), l.index);
    }

    m.open();
    QTest::keyClick(&m.menu, Qt::Key_Escape);
    EXPECT_FALSE(m.menu.isVisible());

    m.open();
    QTest::mouseClick(m.menu.exitButton(), Qt::LeftButton);
    EXPECT_EQ(exited.count(), 1);
    // The letter loop took out its signals, so zero here covers both Escape and the exit button:
    // neither may count as choosing an item.
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_FALSE(m.menu.isVisible());
}

TEST(KalvoIcons, EveryDocumentedNameDrawsAndOthersGiveNothing) {
    const QStringList documented = {"report_most",
                                    "report_top",
                                    "report_call_directory",
                                    "report_dep_summary",
                                    "report_dep_detail",
                                    "report_dep_overview",
                                    "report_ext_overview",
                                    "report_ext_detail",
                                    "report_ext_top",
                                    "report_pin_overview",
                                    "report_pin_detail",
                                    "report_pin_top",
                                    "report_trunk_usage",
                                    "report_trunk_detail",
                                    "report_busy_hour",
                                    "report_acc_overview",
                                    "report_acc_detail",
                                    "edit_company",
                                    "edit_extension",
                                    "edit_department",
                                    "edit_division",
                                    "edit_trunk_groups",
                                    "edit_trunk_lines",
                                    "edit_account_code",
                                    "edit_pin_number",
                                    "edit_call_directory",
                                    "budget_extension",
                                    "budget_pin",
                                    "view_live_records",
                                    "help_about",
                                    "help_support",
                                    "quick_show",
                                    "quick_hide",
                                    "quick_graph",
                                    "lock_closed",
                                    "lock_open",
                                    "menu_password",
                                    "menu_audit_trail",
                                    "menu_exception_trail",
                                    "menu_exit",
                                    "call_out",
                                    "call_in",
                                    "call_unanswered",
                                    "logo"};
    // List comparison takes order into account, so a new icon has to be entered above at the same
    // position as in kalvoIconNames().
    EXPECT_EQ(kalvoIconNames(), documented);

    for (const QString& name : documented) {
        const QIcon icon = kalvoIcon(name);
        ASSERT_FALSE(icon.isNull()) << name.toStdString();
        // Something is drawn, not just a valid empty document.
        const QImage image = icon.pixmap(QSize(32, 32)).toImage();
        // Counts the pixels that are not fully transparent. A 32 by 32 picture has 1024, so the
        // threshold of 20 asks for about two percent, enough to tell a drawing from a blank.
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(inked, 20) << name.toStdString();
    }

    // Disabled buttons show a greyed picture.
    const QIcon about = kalvoIcon(QStringLiteral("help_about"));
    // Shows that the two states differ somewhere, not how the disabled one is coloured.
    EXPECT_NE(about.pixmap(QSize(32, 32), QIcon::Normal).toImage(),
              about.pixmap(QSize(32, 32), QIcon::Disabled).toImage());

    // Sharp on high-density screens: drawn at the device size, not scaled up.
    const QPixmap sharp = about.pixmap(QSize(32, 32), 2.0);
    // A pixmap's size() is in device pixels: 32 at a ratio of 2.0 gives 64. The ratio stored with
    // it, checked next, makes it still take up 32 by 32 in a layout.
    EXPECT_EQ(sharp.size(), QSize(64, 64));
    EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
    // The first argument is the width, and the height follows at a third of it: 360 gives 120, and
    // a ratio of 2.0 doubles both to 720 by 240.
    EXPECT_EQ(kalvoLogoPixmap(360).size(), QSize(360, 120));
    EXPECT_EQ(kalvoLogoPixmap(360, 2.0).size(), QSize(720, 240));

    // Near misses of "logo" with a path, a capital or a suffix must give a null icon just as an
    // unknown or empty name does, so a name has to match exactly.
    for (const char* other : {"", "no_such_icon", "../icons/logo", "Logo", "logo.svg"})
        EXPECT_TRUE(kalvoIcon(QString::fromLatin1(other)).isNull()) << other;
}
