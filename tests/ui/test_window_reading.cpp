// Every window under a light and a dark desktop palette, its texts' contrast
// read from the pixels it draws; and Return on each window's buttons.
#include "mainwindow_test_support.h"

#include "PictureLabel.h"
#include "ProgressWindow.h"
#include "SelectDirectory.h"
#include "Uapropos.h"
#include "Uparametres.h"
#include "Urestauration.h"
#include "Usaisiecategories.h"
#include "Usaisieproduits.h"
#include "Utelephone.h"
#include "WindowLayout.h"

#include <QAbstractButton>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

#include <cmath>
#include <functional>
#include <memory>

using filbrac::shellops::FolderChooser;

namespace {

// Gives 0 for black and 1 for white, with the weights below summing to 1. Alpha plays no part, as
// just the three colour channels are read.
double luminance(QRgb c)
{
    // Undoes the sRGB encoding of one channel, because the weights apply to linear light. Channel
    // value 10 (0.039) takes the straight part and gives about 0.003; from 11 (0.043) on, the
    // power curve applies.
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

// The order of the two colours does not matter. Black on white gives 1.05 / 0.05 = 21, and two
// equal colours give 1; the added 0.05 also keeps the divisor above zero.
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of what is drawn in `area`: its most frequent colour is the
// background, the pixel that stands out most against it the text's ink.
double drawnContrast(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    // Clipped first, as pixel() may not be asked for a point outside the image. An area wholly
    // outside leaves nothing to count, and the result is then 1, which fails any required ratio.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), background = it.key();
    double best = 1;
    // The maximum is taken because smoothed letter edges lie between ink and background and would
    // pull an average down. One pixel is enough to set the result, so callers must keep frames and
    // lines out of the area.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(it.key(), background));
    return best;
}

struct Text {
    QString what;
    QRect area;      // in the window's pixels
    double needed;   // the WCAG ratio: 4.5 for text, 3 for large text and the red texts
};

QRect inWindow(const QWidget* widget, const QRect& rect)
{
    // Shifts the rectangle by the widget's position in its top-level window, whose grabbed image
    // starts at the same origin.
    return rect.translated(widget->mapTo(widget->window(), QPoint()));
}

// Large in WCAG's sense: 24 px, or 18.66 px bold.
bool large(const QFont& font)
{
    // QFontInfo reports the size of the font really used, in pixels, even where the font was set
    // in points and its own pixelSize() would be -1.
    const int px = QFontInfo(font).pixelSize();
    // Sizes are whole pixels, so 18.66 becomes 19: bold 18 px still needs 4.5, bold 19 px gets by
    // with 3.
    return px >= 24 || (font.bold() && px >= 19);
}

// The texts a window shows: labels, button captions, grid titles and cells,
// edit boxes; not a selected text, in the style's own selection colours.
std::vector<Text> textsOf(QWidget* window)
{
    std::vector<Text> texts;
    for (auto* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().trimmed().isEmpty() || qobject_cast<filbrac::widgets::PictureLabel*>(label))
            continue;
        // Red is recognised by the label's palette, not by its pixels, so a label reddened some
        // other way is held to the normal ratio.
        const bool red = label->palette().color(QPalette::WindowText) == filbrac::widgets::redText;
        texts.push_back({label->text(), inWindow(label, label->rect()), red || large(label->font()) ? 3.0 : 4.5});
    }
    // A disabled button's greyed caption is exempt, as WCAG exempts inactive controls.
    for (auto* button : window->findChildren<QAbstractButton*>()) {
        // Three pixels are cut from each side so that a border line is not taken for the caption's
        // ink; edit boxes are cut the same way.
        if (button->isVisible() && button->isEnabled() && !button->text().trimmed().isEmpty())
            texts.push_back({button->text(), inWindow(button, button->rect().adjusted(3, 3, -3, -3)), 4.5});
    }
    for (auto* edit : window->findChildren<QLineEdit*>()) {
        if (edit->isVisible() && !edit->text().isEmpty() && !edit->hasSelectedText())
            texts.push_back({edit->text(), inWindow(edit, edit->rect().adjusted(3, 3, -3, -3)), 4.5});
    }
    for (auto* grid : window->findChildren<QTableView*>()) {
        if (!grid->isVisible())
            continue;
        QHeaderView* header = grid->horizontalHeader();
        // Visibility is tested in the loop condition: a hidden header adds no titles, yet the
        // cells below are still read.
        for (int c = 0; header->isVisible() && c < header->count(); ++c) {
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
            if (title.isEmpty() || header->sectionSize(c) < 8)
                continue;
            // The position already allows for scrolling. Two pixels go on each side to leave out
            // the separators: a section at 100, 60 wide in a header 20 high, is read from 102, 56
            // wide and 16 high. The 8 px minimum above keeps the width positive.
            const QRect section(header->sectionViewportPosition(c) + 2, 2, header->sectionSize(c) - 4, header->height() - 4);
            texts.push_back({title, inWindow(header->viewport(), section), 4.5});
        }
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            for (int c = 0; c < grid->model()->columnCount(); ++c) {
                const QModelIndex index = grid->model()->index(r, c);
                const QString shown = index.data().toString();
                if (shown.isEmpty() || index == grid->currentIndex() || grid->selectionModel()->isSelected(index))
                    continue;
                // A row scrolled out of view has its rectangle outside the viewport; the
                // intersection is then empty and the cell is skipped. One partly in view is read
                // for the part that shows.
                const QRect cell = grid->visualRect(index).intersected(grid->viewport()->rect());
                if (cell.width() > 4 && cell.height() > 4)
                    texts.push_back({shown, inWindow(grid->viewport(), cell), 4.5});
            }
        }
    }
    return texts;
}

// The dark palette of a KDE Breeze Dark desktop.
QPalette darkDesktop()
{
    const QColor text(239, 240, 241), face(49, 54, 59), view(35, 38, 41);
    // Argument order is window text, button, light, dark, mid, text, bright text, base, window.
    // Highlight and tooltip colours are not among them and are set one by one below.
    QPalette p(text, face, face.lighter(130), face.darker(160), face.darker(120), text, Qt::white, view, face);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(61, 174, 233));
    p.setColor(QPalette::HighlightedText, QColor(252, 252, 252));
    p.setColor(QPalette::ToolTipBase, face);
    p.setColor(QPalette::ToolTipText, text);
    return p;
}

struct Window {
    const char* name;
    // Run when the test reaches the entry, so building the list opens nothing and windows come up
    // one at a time.
    std::function<QWidget*()> open;   // shown, not modal
};

class WindowReading : public MainWindowTest {
protected:
    void TearDown() override
    {
        // These go before the base class's own teardown, as two of them were built with
        // frmprincipal. A pointer whose window was never opened is null, and resetting it does
        // nothing.
        chooser.reset();
        progress.reset();
        phone.reset();
        MainWindowTest::TearDown();
    }

    // Every window of the program, opened over the running main window.
    std::vector<Window> windows()
    {
        // EXPECT, not ASSERT: the lambda returns a value, and ASSERT would need a void function.
        auto shown = [](QWidget* w) {
            w->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
            return w;
        };
        // The entries outlive this call, so they capture `shown` by copy; a reference would
        // dangle. The frm... windows are globals, looked up when an entry runs, hence after
        // start().
        return {
            {"frmprincipal", [] { return static_cast<QWidget*>(frmprincipal); }},
            {"frmsaisiecategories", [=] { return shown(frmsaisiecategories); }},
            {"frmsaisieproduits", [=] { return shown(frmsaisieproduits); }},
            {"frmsauvegarde", [=] { return shown(frmsauvegarde); }},
            {"frmrestauration", [=] { return shown(frmrestauration); }},
            {"frmapropos", [=] { return shown(frmapropos); }},
            {"folder chooser", [=, this] {
                 chooser = std::make_unique<FolderChooser>(folder.path(), filbrac::shellops::SelectDirOpts{}, 0);
                 return shown(chooser.get());
             }},
            {"phone window", [=, this] {
                 phone = std::make_unique<filbrac::ui::Tfrmtelephone>(frmprincipal);
                 phone->showList("Ma liste de courses\n3 \u00d7 Pommes \u2014 2,50 \u20ac\nMontant total : 7,50 \u20ac");
                 return shown(phone.get());
             }},
            {"print progress", [=, this] {
                 progress = std::make_unique<filbrac::report::ProgressWindow>(frmprincipal);
                 return shown(progress.get());
             }},
        };
    }

    // Null until the matching entry of windows() runs. The entry hands out a raw pointer that the
    // test goes on using, so the fixture must own the window.
    std::unique_ptr<FolderChooser> chooser;
    std::unique_ptr<filbrac::report::ProgressWindow> progress;
    std::unique_ptr<filbrac::ui::Tfrmtelephone> phone;
};

class WindowContrast : public WindowReading, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        saved = QApplication::palette();
        if (GetParam())
            QApplication::setPalette(darkDesktop());
        // The palette is in place before the base SetUp and start(), so what they build is created
        // under it.
        WindowReading::SetUp();
    }
    void TearDown() override
    {
        WindowReading::TearDown();
        // Put back last, once the windows are torn down: the palette belongs to the whole
        // application and would carry over into later tests.
        QApplication::setPalette(saved);
    }
    QPalette saved;
};

TEST_P(WindowContrast, EveryTextReadsAgainstItsBackground)
{
    start();
    // Two lines, because textsOf() skips current and selected cells: with one row highlighted, the
    // other still gives cells to measure.
    addLine("Pommes", 2.5, 3);
    addLine("Bananes", 1.99, 2);
    frmprincipal->DBGrid1->setFocus();   // the list's current cell is the highlighted one
    for (const Window& w : windows()) {
        SCOPED_TRACE(w.name);
        QWidget* window = w.open();
        // grab() paints the window itself, so another window lying over it does not show up in the
        // image.
        const QImage image = window->grab().toImage();
        const std::vector<Text> texts = textsOf(window);
        // Without this a window where no text was found would pass, the loop below having nothing
        // to check.
        EXPECT_FALSE(texts.empty());
        for (const Text& t : texts)
            EXPECT_GE(drawnContrast(image, t.area), t.needed) << t.what.toStdString();
        if (window != frmprincipal)
            window->hide();
    }
}

// The parameter is "dark desktop?"; the names end in /light and /dark.
INSTANTIATE_TEST_SUITE_P(Palettes, WindowContrast, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& palette) { return palette.param ? "dark" : "light"; });

TEST_F(WindowReading, ReturnPressesTheFocusedButtonAndNoOther)
{
    start();
    for (const Window& w : windows()) {
        SCOPED_TRACE(w.name);
        QWidget* window = w.open();
        QApplication::setActiveWindow(window);
        // Each spy sits behind a pointer because a QObject can be neither copied nor moved, while
        // the vector moves its elements as it grows.
        std::vector<std::pair<QAbstractButton*, std::unique_ptr<QSignalSpy>>> buttons;
        for (auto* button : window->findChildren<QPushButton*>()) {
            if (!button->isVisible() || !button->isEnabled())
                continue;
            // Must come before the spy is made, since it cuts every connection of the signal and
            // would cut the spy's too.
            QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);   // what it does is tested elsewhere
            buttons.emplace_back(button, std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
        }
        ASSERT_FALSE(buttons.empty());
        // Sums the clicks over all the window's buttons, so that one landing on the wrong button
        // is noticed.
        auto clicks = [&] {
            int n = 0;
            for (const auto& [button, spy] : buttons)
                n += int(spy->count());
            return n;
        };
        for (const auto& [button, spy] : buttons) {
            SCOPED_TRACE(button->text().toStdString());
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Return);
            QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
            QTest::keyClick(button, Qt::Key_Space);
            EXPECT_EQ(spy->count(), 3);
            // One click each for Return, keypad Enter and Space. With the button's own count at 3,
            // a total of 3 means the others had none; clearing the spy gives the next button the
            // same start.
            EXPECT_EQ(clicks(), 3);
            spy->clear();
        }
        // In an edit box, Return reaches no button: none is a default one
        // (but the folder chooser's "OK", as in the dialog it stands for).
        for (auto* edit : window->findChildren<QLineEdit*>()) {
            // `chooser` is null until its entry has run, and `window` is not, so this skips the
            // folder chooser alone.
            if (!edit->isVisible() || window == chooser.get())
                continue;
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_EQ(clicks(), 0) << "Return in " << edit->accessibleName().toStdString();
        }
        if (window != frmprincipal)
            window->hide();
    }
}

} // namespace
