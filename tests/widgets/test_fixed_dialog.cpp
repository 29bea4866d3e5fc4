// The dialog frame: only the window's own code closes it.
#include "FixedDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

using namespace filbrac::widgets;

namespace {

struct ShownDialog {
    ShownDialog()
    {
        button = new QPushButton(QStringLiteral("Fermer"), &dialog);
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::close);
        dialog.show();
        dialog.activateWindow();
        button->setFocus();
    }
    FixedDialog dialog{nullptr, {200, 100}};
    QPushButton* button = nullptr;
};

TEST(FixedDialog, EscEnterAndTheWindowManagersCloseLeaveItOpen)
{
    ShownDialog d;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d.dialog));
    EXPECT_EQ(d.dialog.size(), QSize(200, 100));
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(d.button, key);
        EXPECT_TRUE(d.dialog.isVisible()) << key;
    }
    // A close asked by the window manager (Alt+F4) arrives as a spontaneous event.
    QCloseEvent fromOutside;
    QSpontaneKeyEvent::setSpontaneous(&fromOutside);
    QApplication::instance()->notify(&d.dialog, &fromOutside);   // sendEvent would clear the mark
    EXPECT_FALSE(fromOutside.isAccepted());
    EXPECT_TRUE(d.dialog.isVisible());

    QTest::mouseClick(d.button, Qt::LeftButton);
    EXPECT_FALSE(d.dialog.isVisible());
}

// A window manager's close: refused unless the dialog accepts one, which then
// ends the modal showing like its own buttons do.
TEST(FixedDialog, CloseFromOutsideClosesOnlyADialogThatAcceptsIt)
{
    for (bool closable : {false, true}) {
        ShownDialog d;
        d.dialog.setClosableFromOutside(closable);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.dialog));
        QCloseEvent fromOutside;
        QSpontaneKeyEvent::setSpontaneous(&fromOutside);
        QApplication::instance()->notify(&d.dialog, &fromOutside);
        EXPECT_EQ(fromOutside.isAccepted(), closable) << closable;
        EXPECT_EQ(d.dialog.isVisible(), !closable) << closable;
        EXPECT_EQ(d.dialog.result(), QDialog::Rejected);
    }
}

// Some window managers offer minimise on any window; the dialog comes back at
// once instead of vanishing with the main window.
TEST(FixedDialog, MinimisedDialogIsRestored)
{
    ShownDialog d;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.dialog));
    d.dialog.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d.dialog.isMinimized(); }));
    EXPECT_TRUE(d.dialog.isVisible());
}

} // namespace
