// Every window as a window manager sees it (run under openbox on a private X
// display): the title-bar hints, the actions the manager then allows, and the
// placement, frame included, at each showing.
#include "TitleBar.h"
#include "WindowLayout.h"
#include "Uapropos.h"
#include "Uparametres.h"
#include "Uprincipal.h"
#include "Urestauration.h"
#include "Usaisiecategories.h"
#include "Usaisieproduits.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace filbrac::ui;
using namespace filbrac::widgets;

namespace {

xcb_connection_t* connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection(), xcb_intern_atom(connection(), 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

// The 32-bit values of a window property (empty when it is not set).
std::vector<quint32> property(QWidget* window, const char* name)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection(), xcb_get_property(connection(), 0, xcb_window_t(window->winId()), atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
        nullptr);
    std::vector<quint32> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return values;
}

bool allows(QWidget* window, const char* action)
{
    const std::vector<quint32> actions = property(window, "_NET_WM_ALLOWED_ACTIONS");
    return std::find(actions.begin(), actions.end(), atom(action)) != actions.end();
}

// Shown, managed (the manager has published its allowed actions) and framed.
void showManaged(QWidget* window)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !property(window, "_NET_WM_ALLOWED_ACTIONS").empty() && !window->windowHandle()->frameMargins().isNull();
    })) << "not framed by the window manager";
}

// The window's outer frame as the window system reports it now.
QRect frameOf(QWidget* window)
{
    return window->geometry().marginsAdded(window->windowHandle()->frameMargins());
}

// Centred, frame included, once the window manager has settled it (a first
// placement may be corrected once the frame is known).
void expectCentred(QWidget* window)
{
    const QPoint centre = window->screen()->availableGeometry().center();
    // Waited for, not asserted: the checks below tell where the frame stayed.
    (void)QTest::qWaitFor([&] {
        const QPoint c = frameOf(window).center();
        return std::abs(c.x() - centre.x()) <= 1 && std::abs(c.y() - centre.y()) <= 1;
    }, 3000);
    const QRect frame = frameOf(window);
    EXPECT_LE(std::abs(frame.center().x() - centre.x()), 1) << frame.x() << "," << frame.y();
    EXPECT_LE(std::abs(frame.center().y() - centre.y()), 1) << frame.x() << "," << frame.y();
}

void expectHints(QWidget* window, TitleBarButtons buttons)
{
    const MotifHints hints = motifHintsFor(buttons);
    EXPECT_EQ(property(window, "_MOTIF_WM_HINTS"), (std::vector<quint32>{hints.flags, hints.functions, hints.decorations, 0, 0}));
    // Whatever buttons a manager draws, the fixed frame cannot be resized or maximised.
    for (const char* action : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
        EXPECT_FALSE(allows(window, action)) << action;
}

class WindowFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run through with_window_manager.sh";
        main = std::make_unique<Tfrmprincipal>();
    }
    std::unique_ptr<Tfrmprincipal> main;
};

TEST_F(WindowFrames, MainWindowOffersMinimiseAndCloseOnlyAndIsCentred)
{
    centreOnScreen(main.get());   // as start-up does, before the window manager has framed it
    showManaged(main.get());
    expectHints(main.get(), TitleBarButtons::MinimiseAndClose);
    EXPECT_TRUE(allows(main.get(), "_NET_WM_ACTION_MINIMIZE"));
    EXPECT_TRUE(allows(main.get(), "_NET_WM_ACTION_CLOSE"));
    expectCentred(main.get());
}

TEST_F(WindowFrames, FixedDialogsAskForNoButtonsAndAreCentredAtEveryShowing)
{
    showManaged(main.get());
    const struct {
        const char* name;
        std::function<QWidget*(QWidget*)> make;
    } dialogs[] = {
        {"frmsaisiecategories", [](QWidget* p) { return new Tfrmsaisiecategories(p); }},
        {"frmsaisieproduits", [](QWidget* p) { return new Tfrmsaisieproduits(p); }},
        {"frmsauvegarde", [](QWidget* p) { return new Tfrmsauvegarde(p); }},
        {"frmrestauration", [](QWidget* p) { return new Tfrmrestauration(p); }},
        {"frmapropos", [](QWidget* p) { return new Tfrmapropos(p); }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        std::unique_ptr<QWidget> dialog(d.make(main.get()));
        showManaged(dialog.get());
        expectHints(dialog.get(), TitleBarButtons::None);
        expectCentred(dialog.get());
        const QRect first = frameOf(dialog.get());

        dialog->hide();
        showManaged(dialog.get());
        EXPECT_EQ(frameOf(dialog.get()), first);
        expectCentred(dialog.get());
        dialog->hide();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
