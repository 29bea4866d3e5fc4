// Where the main window and the dialogs land on the screen the test runs on
// (under openbox, through with_window_manager.sh, on the screen size and text
// size its registration gives): the frame the manager reports in
// _NET_FRAME_EXTENTS inside the screen's available area, or, for a window
// larger than that area, at its top-left corner, so that the title bar is
// always on the screen.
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

#include <cstdio>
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

std::vector<quint32> frameExtents(QWidget* window)
{
    const char name[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection(), xcb_intern_atom(connection(), 0, uint16_t(sizeof name - 1), name), nullptr);
    if (!atom)
        return {};
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection(),
        xcb_get_property(connection(), 0, xcb_window_t(window->winId()), atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    free(atom);
    std::vector<quint32> values;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
        values.assign(data, data + 4);
    }
    free(reply);
    return values;
}

// The window's frame on the root window, in the screen's pixels: the client
// area where the X server has it, widened by the manager's frame extents.
QRect outerFrame(QWidget* window)
{
    const std::vector<quint32> extents = frameExtents(window);   // left, right, top, bottom
    if (extents.size() != 4)
        return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        connection(), xcb_translate_coordinates(connection(), xcb_window_t(window->winId()), root, 0, 0), nullptr);
    if (!at)
        return {};
    xcb_get_geometry_reply_t* size =
        xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), xcb_window_t(window->winId())), nullptr);
    QRect frame(QPoint(at->dst_x, at->dst_y), size ? QSize(size->width, size->height) : QSize());
    free(at);
    free(size);
    return frame.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
}

// The screen's available area in its own pixels.
QRect nativeArea(QWidget* window)
{
    const QScreen* screen = window->screen();
    const QRect logical = screen->availableGeometry();
    const qreal ratio = screen->devicePixelRatio();
    const QRect whole = screen->geometry();
    // The screen's origin stays where it is; the rest scales.
    return QRect(whole.topLeft() + (logical.topLeft() - whole.topLeft()) * ratio, logical.size() * ratio);
}

// Inside the area, or along a side where the frame is larger than the area,
// starting at the area's edge.
bool placedWithin(const QRect& frame, const QRect& area)
{
    const bool xFits = frame.width() <= area.width();
    const bool yFits = frame.height() <= area.height();
    const bool xOk = xFits ? frame.left() >= area.left() && frame.right() <= area.right() : frame.left() == area.left();
    const bool yOk = yFits ? frame.top() >= area.top() && frame.bottom() <= area.bottom() : frame.top() == area.top();
    return xOk && yOk;
}

void showFramed(QWidget* window)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outerFrame(window).isValid(); })) << "not framed by the window manager";
}

void expectReachable(QWidget* window)
{
    const QRect area = nativeArea(window);
    // Waited for, not asserted: a first placement is corrected once the frame is known.
    (void)QTest::qWaitFor([&] { return placedWithin(outerFrame(window), area); }, 3000);
    const QRect frame = outerFrame(window);
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
    };
    EXPECT_TRUE(placedWithin(frame, area)) << "frame " << text(frame) << ", area " << text(area);
    EXPECT_TRUE(area.contains(frame.topLeft())) << "title bar off the screen: " << text(frame);
}

class WindowPlacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run through with_window_manager.sh";
        main = std::make_unique<Tfrmprincipal>();
    }
    std::unique_ptr<Tfrmprincipal> main;
};

TEST_F(WindowPlacement, MainWindowAndDialogsKeepTheirTitleBarOnTheScreen)
{
    std::printf("screen %dx%d at %g pixels per point\n", main->screen()->geometry().width(),
                main->screen()->geometry().height(), main->screen()->devicePixelRatio());
    centreOnScreen(main.get());   // as start-up does, before the window manager has framed it
    showFramed(main.get());
    {
        SCOPED_TRACE("frmprincipal");
        expectReachable(main.get());
    }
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
        showFramed(dialog.get());
        expectReachable(dialog.get());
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
