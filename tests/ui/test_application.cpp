// The application object: its title, the last-resort catch around every
// event, and the hint timing. It owns its own QApplication.
#include "Application.h"
#include "WindowLayout.h"
#include "ErrorBox.h"
#include "Errors.h"

#include <QHelpEvent>
#include <QPixmap>
#include <QStyle>
#include <QToolTip>
#include <QDeadlineTimer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace filbrac::ui;
using namespace filbrac::widgets;

// Checks how a title is cut from a program path, then how one application object treats errors,
// hints and its icon. Qt allows a single QApplication at a time, so the suite builds it once and
// its tests share it, while each test installs an error sink that collects messages in a list of
// its own. Errors come from an object that throws in its event handler; hints and the icon are
// observed on real widgets.
TEST(ProgramTitle, NameWithoutFolderCutAtTheFirstFullStopCapitalised)
{
    // The folder goes before the full stop is looked for, so the one in "my.app" does not cut
    // "courses". In ".hidden" the first full stop is the first character, which leaves an empty
    // title.
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"C:\\Programmes\\Filbrac\\FILBRAC.EXE", "Filbrac"},
        {"Filbrac.old.exe", "Filbrac"},
        {"/usr/local/bin/filbrac", "Filbrac"},
        {"/opt/my.app/courses", "Courses"},
        {"/opt/éCOLE.bin", "École"},
        {"/opt/.hidden", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titleFromProgramPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.title)) << c.path;
}

namespace {

class ApplicationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Must come before the application is built, since Qt picks its platform plugin in that
        // constructor.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps referring to argc and argv for its whole life, so they are static
        // rather than locals that end with this function.
        static int argc = 1;
        static char name[] = "/elsewhere/argument.exe";  // not the program file
        static char* argv[] = {name, nullptr};
        app = new FilbracApplication(argc, argv);
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
    }
    void SetUp() override
    {
        setErrorSink([this](const QString&, const QString& text) { shown.push_back(text); });
    }
    // The sink captures this fixture, so it has to be gone before the fixture is destroyed.
    void TearDown() override { setErrorSink(nullptr); }

    static inline FilbracApplication* app = nullptr;
    std::vector<QString> shown;
};

// An object whose handler fails on User events and counts the others.
class FailingHandler : public QObject {
public:
    int handled = 0;
    // User throws before the counter is touched, so a count of 1 shows that the User + 1 event was
    // delivered as well.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw filbrac::data::DatabaseError("tcourses: L'ensemble de données n'est pas en mode Edition ou Insertion");
        if (e->type() == QEvent::Type(QEvent::User + 1)) {
            ++handled;
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

TEST_F(ApplicationTest, TitleComesFromTheProgramFileNotFromTheArguments)
{
    const QString title = QCoreApplication::applicationName();
    EXPECT_EQ(title.toStdString(), titleFromProgramPath(QCoreApplication::applicationFilePath()).toStdString());
    // "Argument" is what the argv[0] given to the constructor, "/elsewhere/argument.exe", would
    // yield.
    EXPECT_NE(title, QStringLiteral("Argument"));
    EXPECT_FALSE(title.isEmpty());
}

TEST_F(ApplicationTest, AnErrorEscapingAnEventGoesToTheErrorBoxAndTheLoopGoesOn)
{
    FailingHandler target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::Type(QEvent::User + 1)));
    // Both events are already queued, so this one call delivers them in order. An exception
    // getting out of the first would end the call before the second.
    QCoreApplication::sendPostedEvents(&target);

    ASSERT_EQ(shown.size(), 1u);
    // The thrown message has no final full stop; the one expected here is added on the way to the
    // box.
    EXPECT_EQ(shown[0], QString::fromUtf8("tcourses: L'ensemble de données n'est pas en mode Edition ou Insertion."));
    EXPECT_EQ(target.handled, 1);
}

TEST_F(ApplicationTest, HintsWakeAfter500msAndShowTheWidgetsHint)
{
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), hintPauseMs);

    QWidget widget;
    // A window taking the program's look keeps the hints' timing.
    filbrac::widgets::applyWindowLook(&widget);
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), hintPauseMs);
    widget.setToolTip(QStringLiteral("A lire pour commencer !"));
    widget.resize(100, 30);
    widget.show();
    // Sending the event by hand needs neither a pointer nor the wake-up delay, and sendEvent
    // returns only once it is handled, so the hint can be checked at once.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), widget.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&widget, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("A lire pour commencer !"));
    // The tooltip belongs to the whole application and would otherwise stay up into later tests.
    QToolTip::hideText();
}

TEST_F(ApplicationTest, TheProgramIconArrivesRightAfterTheFirstPaint)
{
    QWidget window;
    window.resize(50, 50);
    window.show();
    QPixmap into(window.size());
    // render() paints directly without running the event loop, so an icon set by a later event
    // must still be missing just after it.
    window.render(&into);  // a paint of the window
    EXPECT_TRUE(QApplication::windowIcon().isNull()) << "not before the window is up";
    QDeadlineTimer deadline(5000);
    // Runs the event loop until the icon appears, for at most 5 seconds.
    while (QApplication::windowIcon().isNull() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_TRUE(QApplication::windowIcon().availableSizes().contains(QSize(256, 256)));
}
