// The about window: its layout, its keys, and the mail link it hands to the
// desktop's opener (a stand-in xdg-open on PATH records what it is given).
#include "../shellops/shellops_test_support.h"

#include "Uapropos.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace filbrac::ui;

namespace {

// Holds the about window to a fixed table of positions and texts and to its fonts and colours,
// then drives it by keys and clicks. Each test gets a fresh window as a fixture member. The layout
// test reads that window without showing it, the keyboard test runs it modally while a callback
// does the typing, and the contact test presses the button of a window never opened, then waits
// for a shell script to write down what it was given.
class AboutTest : public shelltest::FolderTest {
protected:
    Tfrmapropos window;
};

} // namespace

TEST_F(AboutTest, LayoutAsDesigned)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("A props"));
    EXPECT_EQ(window.size(), QSize(492, 269));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
    struct Case {
        QWidget* control;
        QRect geometry;   // labels size themselves: only their corner is checked
        QString text;
    };
    const Case cases[] = {
        {window.Image1, {16, 16, 153, 113}, QString()},
        {window.Label1, {200, 16, 0, 0}, QStringLiteral(" Filbrac  1.0  ")},
        {window.Panel1, {246, 80, 190, 5}, QString()},
        {window.Label2, {216, 106, 0, 0}, QStringLiteral(FILBRAC_ABOUT_SUBTITLE_FOR_TEST)},
        {window.Image2, {16, 159, 211, 41}, QString()},
        {window.BitBtn2, {279, 175, 185, 25}, QStringLiteral(" Contacter l'auteur ")},
        {window.BitBtn1, {216, 230, 75, 25}, QStringLiteral("Ok")},
        {window.Label3, {40, 232, 0, 0}, QStringLiteral("Freeware ")},
        {window.Label4, {368, 232, 0, 0}, QStringLiteral("Gratuiciel ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Width 0 marks a row whose size is left open: Label1 only has to sit at (200, 16), while
        // BitBtn2 must match all of 279, 175, 185, 25.
        if (c.geometry.width() == 0)
            EXPECT_EQ(c.control->pos(), c.geometry.topLeft());
        else
            EXPECT_EQ(c.control->geometry(), c.geometry);
        // Labels that hold a picture have no text to compare, so only those with a null pixmap go
        // on to the text check.
        if (auto* label = qobject_cast<QLabel*>(c.control); label && label->pixmap().isNull()) {
            EXPECT_EQ(label->text(), c.text);
        }
        if (auto* button = qobject_cast<QPushButton*>(c.control)) {
            EXPECT_EQ(button->text(), c.text);
            EXPECT_EQ(button->iconSize(), QSize(16, 16));
            EXPECT_FALSE(button->icon().isNull());
            // With either flag set, a QDialog could let Enter press a button other than the one
            // the user is on.
            EXPECT_FALSE(button->isDefault() || button->autoDefault());
        }
        if (qobject_cast<QLabel*>(c.control) && !c.text.isEmpty())
            continue;   // a text label is announced by its text
        // Pictures, the panel and the buttons get this far, and each needs an explicit name for
        // screen readers.
        EXPECT_FALSE(c.control->accessibleName().isEmpty());
    }
    EXPECT_TRUE(window.Label1->font().bold() && window.Label1->font().italic());
    EXPECT_EQ(window.Label1->font().pixelSize(), 29);
    EXPECT_EQ(window.Label2->font().pixelSize(), 24);
    EXPECT_EQ(window.Label1->palette().color(QPalette::WindowText), QColor(128, 0, 128));
    EXPECT_EQ(window.Label2->palette().color(QPalette::WindowText), QColor(0, 128, 128));
    EXPECT_EQ(window.Panel1->palette().color(QPalette::Window), QColor(0, 0, 255));
    EXPECT_EQ(window.Image2->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(window.Image2->pixmap().isNull());
}

TEST_F(AboutTest, FocusStartsOnOkTabSwapsEscDoesNothingEnterPressesOk)
{
    std::vector<QWidget*> focusSeen;
    bool openAfterEsc = false;
    // Registered before exec(), which blocks until the window closes. The last key sent here,
    // Return on the focused button, is what ends it.
    whenShown<Tfrmapropos>([&](Tfrmapropos* w) {
        focusSeen.push_back(w->focusWidget());
        QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
        focusSeen.push_back(w->focusWidget());
        QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
        focusSeen.push_back(w->focusWidget());
        QTest::keyClick(w->focusWidget(), Qt::Key_Escape);
        // Read between Escape and Return, so that a window closed by Escape, as a plain QDialog
        // would be, is told apart from one closed by Ok.
        openAfterEsc = w->isVisible();
        QTest::keyClick(w->focusWidget(), Qt::Key_Return);
    });
    window.exec();
    EXPECT_EQ(focusSeen, (std::vector<QWidget*>{window.BitBtn1, window.BitBtn2, window.BitBtn1}));
    EXPECT_TRUE(openAfterEsc);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(AboutTest, ContactHandsTheLinkUnencodedToXdgOpenAtEachPress)
{
    const QString bin = path("bin");
    const QString log = path("xdg-open.log");
    // The script logs its argument count and first argument. The link has a space in "Filbrac
    // 1.0", so a link split there would be logged with a count of 2 instead of 1.
    shelltest::writeFile(bin + QStringLiteral("/xdg-open"),
                         "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + log.toUtf8() + "'\n");
    // Without the execute permission the PATH search would not run the script.
    QFile::setPermissions(bin + QStringLiteral("/xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + oldPath);

    window.BitBtn2->click();
    window.BitBtn2->click();

    QByteArray recorded;
    // The script runs in its own process, so its log is polled every 20 ms, up to 500 times,
    // stopping as soon as both lines are there.
    for (int waited = 0; waited < 10000 && recorded.count('\n') < 2; waited += 20) {
        QTest::qWait(20);
        recorded = shelltest::readFile(log);
    }
    qputenv("PATH", oldPath);
    const QByteArray line = "1|mailto:" FILBRAC_AUTHOR_ADDRESS "?subject=Filbrac 1.0\n";
    EXPECT_EQ(recorded, line + line);
    EXPECT_TRUE(errors.empty());
}
