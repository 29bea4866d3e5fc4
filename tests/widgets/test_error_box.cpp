// The error box: its text rule, the innermost message, the silent abort, and
// one real box on the offscreen platform.
#include "ErrorBox.h"
#include "Errors.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace filbrac::widgets;

namespace {

// Checks how exceptions become error boxes: which message is picked, how it is punctuated, and
// when no box appears. A fixture puts a recording sink in place of the box, so showError, guarded
// and showFatalError leave pairs of title and text to compare, and nothing blocks. The sink stays
// installed until it is replaced, so the fixture takes it out after each test; the last test
// relies on that to open a real box, which it closes from a timer.
struct Shown {
    QString title;
    QString text;
};

class ErrorBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QCoreApplication::setApplicationName(QStringLiteral("Filbrac"));
        setErrorSink([this](const QString& title, const QString& text) { shown.push_back({title, text}); });
    }
    // The sink captures this fixture and would outlive it if left installed.
    void TearDown() override { setErrorSink(nullptr); }

    std::vector<Shown> shown;
};

template <class E>
std::exception_ptr errorOf(const E& e)
{
    return std::make_exception_ptr(e);
}

// An exception wrapping `inner` (thrown inside) with `outerMessage`.
std::exception_ptr wrapped(std::exception_ptr inner, const std::string& outerMessage)
{
    try {
        // throw_with_nested attaches whatever exception is being handled, so `inner` has to be
        // rethrown and caught first; the outer catch then turns the pair into a pointer. `inner`
        // must not be null, since rethrow_exception requires a real exception.
        try {
            std::rethrow_exception(inner);
        } catch (...) {
            std::throw_with_nested(filbrac::data::Error(outerMessage));
        }
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

} // namespace

TEST(ErrorBoxText, FullStopOnlyAfterCharactersAboveTheFullStop)
{
    // The last character's code decides: above 46, the full stop itself, one is added. So '/'
    // (47), ':' (58) and '?' (63) gain one, while '!' (33), ')' (41), ',' (44) and '-' (45) do
    // not. An empty message stays empty.
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"tcourses: L'ensemble de données n'est pas en mode Edition ou Insertion",
         "tcourses: L'ensemble de données n'est pas en mode Edition ou Insertion."},
        {"Valeur 12", "Valeur 12."},
        {"Supprimer ?", "Supprimer ?."},
        {"Mismatch in datapacket.", "Mismatch in datapacket."},
        {"Attention !", "Attention !"},
        {"(voir plus haut)", "(voir plus haut)"},
        {"a,", "a,"},
        {"trailing blank ", "trailing blank "},
        {"ends with a hyphen -", "ends with a hyphen -"},
        {"ends with a slash /", "ends with a slash /."},
        {"a colon:", "a colon:."},
        {"é", "é."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorBoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown)) << c.message;
}

TEST_F(ErrorBoxTest, ShowsTheMessageUnderTheApplicationTitle)
{
    showError(errorOf(filbrac::data::DatabaseError("tproduits: Impossible d'effectuer cette opération sur un ensemble de données fermé")));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Filbrac"));
    EXPECT_EQ(shown[0].text,
              QString::fromUtf8("tproduits: Impossible d'effectuer cette opération sur un ensemble de données fermé."));
}

TEST_F(ErrorBoxTest, NestedErrorsShowTheInnermostNonEmptyMessage)
{
    showError(wrapped(wrapped(errorOf(filbrac::data::FileError("inner")), "middle"), "outer"));
    // The innermost text is empty here, so the choice falls back to the next message outwards; in
    // the call below that is middle, not outer.
    showError(wrapped(errorOf(std::runtime_error("")), "outer wins over an empty inner"));
    showError(wrapped(wrapped(errorOf(std::runtime_error("")), "middle"), "outer"));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, QStringLiteral("inner."));
    EXPECT_EQ(shown[1].text, QStringLiteral("outer wins over an empty inner."));
    EXPECT_EQ(shown[2].text, QStringLiteral("middle."));
}

TEST_F(ErrorBoxTest, AbortShowsNothing)
{
    showError(errorOf(filbrac::data::Abort()));
    // An abort silences the whole chain: the message wrapped around it is not shown either.
    showError(wrapped(errorOf(filbrac::data::Abort()), "wrapping a silent abort"));
    guarded([] { throw filbrac::data::Abort(); });
    EXPECT_TRUE(shown.empty());
}

TEST_F(ErrorBoxTest, GuardedStopsTheHandlerAtTheFailingStepAndGoesOn)
{
    std::vector<int> steps;
    guarded([&] {
        steps.push_back(1);
        // The throw ends this handler before step 2 is recorded. guarded reports it and returns
        // normally, so the next handler runs.
        throw filbrac::data::DatabaseError("tcourses: refus");
        steps.push_back(2);
    });
    guarded([&] { steps.push_back(3); });
    EXPECT_EQ(steps, (std::vector<int>{1, 3}));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("tcourses: refus."));
}

TEST_F(ErrorBoxTest, GuardedHandlerRunsAWindowsHandlerFromASignal)
{
    struct Window {
        int clicks = 0;
        void Button1Click()
        {
            // Counted before the throw, so both calls are seen to reach the method, each with its
            // own box.
            ++clicks;
            throw filbrac::data::DatabaseError("tcategories: refus");
        }
    } window;
    const auto slot = guardedHandler(&window, &Window::Button1Click);
    slot();
    slot();
    EXPECT_EQ(window.clicks, 2);
    EXPECT_EQ(shown.size(), 2u);
}

// A click whose press takes the focus from a box that refuses to let it go:
// the error is shown, the press is dropped (no button left drawn pressed, no
// click), and the next click goes through.
TEST_F(ErrorBoxTest, PressThatRaisedAnErrorIsDroppedWithTheBox)
{
    QWidget window;
    watchPressesForErrors();
    auto* edit = new QLineEdit(&window);
    auto* button = new QPushButton(QStringLiteral("Quitter"), &window);
    button->move(0, 40);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    bool refuse = true;
    // The press gives the button the focus, so this runs during the press. Handing the focus back
    // emits the signal again with old and new swapped, which fails the condition and so does not
    // recurse.
    QObject::connect(qApp, &QApplication::focusChanged, &window, [&](QWidget* old, QWidget* now) {
        if (old == edit && now == button && refuse) {
            guarded([] { throw filbrac::data::DatabaseError("'--5' n'est pas une valeur correcte"); });
            edit->setFocus();
        }
    });
    window.show();
    window.activateWindow();
    // Focus changes are reported only in an active window; without one the press would raise no
    // error.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();

    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_FALSE(button->isDown());
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(edit->hasFocus());

    // An error that no press brought drops no click.
    guarded([] { throw filbrac::data::DatabaseError("autre"); });
    // The next press raises no error, so its click goes through; the second box counted below is
    // the one from `autre`.
    refuse = false;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(ErrorBoxTest, ForeignExceptionsStillReachTheBox)
{
    // An int carries no message, so the box appears with an empty text.
    guarded([] { throw 42; });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QString());
}

TEST_F(ErrorBoxTest, FatalBoxNamesTheKindAndTheMessage)
{
    showFatalError(errorOf(filbrac::data::FileError("Impossible d'ouvrir le fichier \"x\". Absent")));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Erreur d'application"));
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("filbrac::data::FileError"))) << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("Impossible d'ouvrir le fichier \"x\". Absent."))) << shown[0].text.toStdString();
}

TEST(ErrorBoxReal, CriticalIconOneOkButtonModalToTheActiveWindow)
{
    QCoreApplication::setApplicationName(QStringLiteral("Filbrac"));
    QWidget owner;
    owner.show();
    owner.activateWindow();
    QApplication::setActiveWindow(&owner);

    QString title, text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
    // Queued before showError, which blocks until the box closes: the timer fires inside the box's
    // own event loop, reads it and clicks its button. Without that click showError would not
    // return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        parent = box->parentWidget();
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        box->buttons().front()->click();
    });
    showError(std::make_exception_ptr(filbrac::data::Error("Erreur réelle")));
    EXPECT_EQ(title, QStringLiteral("Filbrac"));
    EXPECT_EQ(text, QString::fromUtf8("Erreur réelle."));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(parent, &owner);
}
