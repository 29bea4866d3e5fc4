// The list grid's menu and keys, the phone window's codes read by a real
// decoder (ZXing), and pasting into the list through the clipboard. Run at
// several scales (QT_SCALE_FACTOR, set by ctest).
#include "mainwindow_test_support.h"

#include "ListTransfer.h"
#include "QrCodeView.h"
#include "Utelephone.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <functional>

namespace {

using filbrac::data::dm;

// A quantity of nullopt stands for a line without one; the grid's text for such a line ends at the
// bar, as in "Pommes|".
struct Line {
    const char* product;
    double price;
    std::optional<double> quantity;
};

// Starts the application on its data files with four more products, then keeps the two objects the
// tests drive: the ListTransfer behind the menu and the list grid. setList puts a known list in
// place, listLines reads back what the grid shows, and withPhoneWindow works inside the modal
// window.
class ListTransferWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        start();
        // The added names bring accents, a ligature and a two-word name, which the codes must
        // encode and the paste must match. Pommes, Bananes and Eau, used by the tests too, are not
        // added here.
        for (const auto& [category, product, price] :
             {std::tuple{"Fruits", "Cr\u00e8me fra\u00eeche", 1.85}, std::tuple{"Fruits", "\u0152ufs", 2.9},
              std::tuple{"Fruits", "P\u00e2tes", 1.2}, std::tuple{"Boissons", "Caf\u00e9 moulu", 4.35}}) {
            dm->tproduits.Append();
            dm->tproduitsCategories->setAsString(category);
            dm->tproduitsProduits->setAsString(product);
            dm->tproduitsPrix->setAsFloat(price);
            dm->tproduits.Post();
        }
        transfer = frmprincipal->findChild<ListTransfer*>();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null transfer.
        ASSERT_NE(transfer, nullptr);
        grid = frmprincipal->DBGrid1;
    }

    void TearDown() override
    {
        // The clipboard belongs to the application, not to the window, so a text left here would
        // still be there for the next test.
        QApplication::clipboard()->clear();
        MainWindowTest::TearDown();
    }

    // Replaces the whole list and recomputes through Button7Click, which also leaves the last line
    // current. An empty vector gives an empty list with a total of 0,00.
    static void setList(const std::vector<Line>& lines)
    {
        dm->tcourses.EmptyDataSet();
        for (const Line& line : lines)
            addLine(line.product, line.price, line.quantity);
        frmprincipal->Button7Click();
    }

    // "product|quantity" per list line, as the grid shows them.
    static std::vector<std::string> listLines()
    {
        std::vector<std::string> lines;
        // Rows are read by number instead of walking the table with First and Next. displayText
        // gives the field's own format: a quantity of 1.5 reads "1,5", a null one reads as
        // nothing.
        const auto& t = dm->tcourses;
        for (int row = 0; row < t.displayRowCount(); ++row)
            lines.push_back(dm->tcoursesProduits->displayText(t.valueAt(row, *dm->tcoursesProduits)) + "|"
                            + dm->tcoursesQte->displayText(t.valueAt(row, *dm->tcoursesQte)));
        return lines;
    }

    static QString clipboardText() { return QApplication::clipboard()->text(); }

    // Runs `inside` once the modal phone window is up, opened through the menu.
    void withPhoneWindow(const std::function<void(Tfrmtelephone&)>& inside)
    {
        bool ran = false;
        // trigger() below returns once the modal window is closed, so the work has to be queued
        // before it. The zero timer fires inside the window's own event loop, while the captured
        // locals are still alive.
        QTimer::singleShot(0, [&] {
            Tfrmtelephone* window = transfer->phoneWindow();
            // ASSERT leaves just this lambda. ran then stays false, and the check after trigger()
            // fails as well.
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->isModal() && window->isVisible());
            inside(*window);
            ran = true;
            // Ends the modal loop so that trigger() returns, also when an ASSERT inside the
            // callback cut it short. A callback may have closed the window already; closing it
            // again changes nothing.
            window->close();
        });
        transfer->phoneAction()->trigger();
        // Catches the case where the action opened no window and returned before the timer could
        // fire.
        EXPECT_TRUE(ran);
    }

    // The texts of the QR codes a decoder finds in the shown code.
    static std::vector<std::string> decodeShownCode(Tfrmtelephone& window)
    {
        // Grayscale8 has one byte per pixel, the layout that ImageFormat::Lum describes. The whole
        // window is grabbed, so the decoder has to find the code among the labels and buttons, as
        // a phone would.
        const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_Grayscale8);
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        // The view points into shot without copying, so shot must outlive it. The row stride is
        // passed because QImage pads rows to four bytes: a row 101 pixels wide takes 104 bytes.
        const ZXing::ImageView view(shot.constBits(), shot.width(), shot.height(), ZXing::ImageFormat::Lum,
                                    static_cast<int>(shot.bytesPerLine()));
        std::vector<std::string> texts;
        for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
            // The ECI is the code's own statement of its character set. Without it a reader has to
            // guess the encoding, and accented names may come out wrong.
            EXPECT_TRUE(result.hasECI());
            texts.push_back(result.text());
        }
        return texts;
    }

    // Every pixel of the code's view pure black or pure white: no module
    // spread over two pixels.
    static bool crisp(Tfrmtelephone& window)
    {
        // Grabs Image1 alone, since smoothed label text elsewhere in the window would bring in
        // greys. In Format_RGB32 the alpha byte is 255, as in qRgb(), so whole pixel values can be
        // compared.
        const QImage shot = window.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb p = shot.pixel(x, y);
                if (p != qRgb(0, 0, 0) && p != qRgb(255, 255, 255))
                    return false;
            }
        return true;
    }

    // Both are set in SetUp and belong to the main window; the fixture does not delete them.
    ListTransfer* transfer = nullptr;
    filbrac::widgets::TDBGrid* grid = nullptr;
};

std::vector<Line> longList(int count)
{
    std::vector<Line> lines;
    // Line keeps the bare pointers. They stay valid after the return because string literals live
    // as long as the program; only the array of pointers is local.
    const char* names[] = {"Cr\u00e8me fra\u00eeche", "\u0152ufs", "P\u00e2tes", "Pommes", "Bananes"};
    for (int i = 0; i < count; ++i)
        lines.push_back({names[i % 5], 1.5 + i, i % 3 ? std::optional<double>(i * 0.5) : std::nullopt});
    return lines;
}

// The six-line and one-line lists must each fit one code holding exactly the copied text, while
// the 140-line list must be split. The copy is taken first and serves as the reference for what
// the decoder reads.
TEST_F(ListTransferWindowTest, CodesHoldTheCopiedTextAtWholeLines)
{
    const std::vector<std::vector<Line>> lists = {
        {{"Cr\u00e8me fra\u00eeche", 1.85, 1.5}, {"\u0152ufs", 2.9, std::nullopt}, {"P\u00e2tes", 1.2, 2},
         {"Pommes", 2.5, 3}, {"Bananes", 1.99, 6}, {"Eau", 0.5, 12}},
        {{"Pommes", 2.5, std::nullopt}},
        longList(140),
    };
    const qreal ratio = frmprincipal->devicePixelRatioF();
    for (const auto& list : lists) {
        setList(list);
        transfer->copyAction()->trigger();
        const std::string copied = clipboardText().toStdString();
        std::vector<std::string> codes;
        withPhoneWindow([&](Tfrmtelephone& window) {
            const int count = static_cast<int>(window.codeTexts().size());
            for (int i = 0; i < count; ++i) {
                // The label counts from 1 while i counts from 0. The back button is off on the
                // first code and the forward button off on the last, so both are off when there is
                // one code.
                EXPECT_EQ(window.Label2->text(), QStringLiteral("Code %1 sur %2").arg(i + 1).arg(count));
                EXPECT_EQ(window.Button1->isEnabled(), i > 0);
                EXPECT_EQ(window.Button2->isEnabled(), i < count - 1);
                // A version 25 QR code has 17 + 4 x 25 = 117 modules a side. The cap keeps modules
                // large enough to photograph, and longer lists go into more codes instead.
                EXPECT_LE(window.Image1->modules().version, 25);
                // modulePixels counts device pixels, so the minimum of 4 grows with the scale and
                // is cut to whole pixels: 4 at ratio 1, 5 at 1.25, 6 at 1.5.
                EXPECT_GE(window.Image1->modulePixels(), int(4 * ratio));
                EXPECT_TRUE(crisp(window)) << "code " << i + 1;
                const std::vector<std::string> found = decodeShownCode(window);
                ASSERT_EQ(found.size(), 1u) << "code " << i + 1 << " of " << list.size() << " lines";
                codes.push_back(found[0]);
                // On the last code the button is disabled and click() does nothing, so the loop
                // needs no special case.
                window.Button2->click();
            }
        });
        if (list.size() < 140) {
            EXPECT_EQ(codes, std::vector<std::string>{copied});
            continue;
        }
        // Split: each code titled "(k/n)", their lines together the copied text.
        ASSERT_GT(codes.size(), 1u);
        // Rebuilds the copied text from the parts. With two codes "Ma liste de courses (1/2)\nA"
        // and "Ma liste de courses (2/2)\nB", dropping the numbered titles and joining gives "Ma
        // liste de courses\nA\nB".
        std::string joined = "Ma liste de courses";
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const std::string title = "Ma liste de courses (" + std::to_string(i + 1) + "/"
                + std::to_string(codes.size()) + ")\n";
            // Must be fatal: the substr below throws when a code is shorter than its title.
            ASSERT_EQ(codes[i].substr(0, title.size()), title);
            joined += "\n" + codes[i].substr(title.size());
        }
        EXPECT_EQ(joined, copied);
    }
}

TEST_F(ListTransferWindowTest, PhoneWindowReadsAndCloses)
{
    setList({{"Cr\u00e8me fra\u00eeche", 1.85, 1.5}, {"\u0152ufs", 2.9, std::nullopt}, {"P\u00e2tes", 1.2, 2},
             {"Pommes", 2.5, 3}, {"Bananes", 1.99, 6}, {"Eau", 0.5, 12}});
    withPhoneWindow([](Tfrmtelephone& window) {
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Liste pour le t\u00e9l\u00e9phone"));
        EXPECT_EQ(window.Image1->accessibleName(), QStringLiteral("Code QR de la liste : 6 articles"));
        EXPECT_EQ(window.Label1->text(),
                  QStringLiteral("Visez ce code avec l'appareil photo du t\u00e9l\u00e9phone : la liste s'affiche en texte."));
        EXPECT_EQ(window.Label2->text(), QStringLiteral("Code 1 sur 1"));
        // Equal minimum and maximum sizes mean that the window cannot be resized.
        EXPECT_EQ(window.minimumSize(), window.maximumSize());
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
    });
    setList(longList(140));
    withPhoneWindow([](Tfrmtelephone& window) {
        EXPECT_TRUE(window.Image1->accessibleName().startsWith(QStringLiteral("Code QR de la liste (1/")));
        window.Button2->click();
        // currentCode counts from 0, whereas the accessible name and the label count from 1.
        EXPECT_EQ(window.currentCode(), 1);
        window.Button1->click();
        EXPECT_EQ(window.currentCode(), 0);
        window.Button3->click();
        EXPECT_FALSE(window.isVisible());
    });
}

TEST_F(ListTransferWindowTest, MenuOpensFromMouseAndKeys)
{
    setList({{"Pommes", 2.5, 3}});
    grid->setFocus();
    // Runs after the opening event has returned, so the menu must open without blocking. It closes
    // the menu at the end; otherwise the next check could pass on a popup left from the previous
    // one.
    auto expectMenu = [&](const char* how) {
        QMenu* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_EQ(shown, transfer->menu()) << how;
        QStringList texts;
        for (QAction* action : shown->actions())
            texts << action->text();
        EXPECT_EQ(texts, (QStringList{QStringLiteral("&Copier la liste"),
                                      QStringLiteral("Code &QR pour le t\u00e9l\u00e9phone\u2026"),
                                      QStringLiteral("C&oller des articles")}))
            << how;
        shown->close();
    };
    // Sent to the viewport, the part of a scroll area that receives mouse events, with the same
    // point in local and in screen coordinates.
    QContextMenuEvent click(QContextMenuEvent::Mouse, {10, 10}, grid->viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(grid->viewport(), &click);
    expectMenu("right click");
    EXPECT_TRUE(transfer->phoneAction()->isEnabled());
    QTest::keyClick(grid, Qt::Key_Menu);
    expectMenu("Menu key");
    QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier);
    expectMenu("Shift+F10");

    // An empty list still opens the full menu, since pasting is possible there, but there is
    // nothing to put in a code.
    setList({});
    QTest::keyClick(grid, Qt::Key_Menu);
    expectMenu("empty list");
    EXPECT_FALSE(transfer->phoneAction()->isEnabled());
}

TEST_F(ListTransferWindowTest, CtrlCAndCtrlVOnTheGridButNotInACellEditor)
{
    setList({{"Pommes", 2.5, 3}});
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), QStringLiteral("Ma liste de courses\n3 \u00d7 Pommes \u2014 2,50 \u20ac\n"
                                              "Montant total : 7,50 \u20ac"));

    QApplication::clipboard()->setText(QStringLiteral("2 bananes"));
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(listLines(), (std::vector<std::string>{"Pommes|3", "Bananes|2"}));
    // 3 x 2,50 + 2 x 1,99 = 11,48: the paste recomputes the total by itself.
    EXPECT_EQ(total(), QStringLiteral("11,48 \u20ac"));
    EXPECT_EQ(countLinesInFile(), 0);   // unwritten until saved

    // In a cell editor the keys are the editor's own.
    ASSERT_TRUE(grid->editField(dm->tcoursesQte));
    QLineEdit* editor = grid->inplaceEditor();
    ASSERT_TRUE(editor && editor->hasFocus());
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    // "2" is the quantity of Bananes, so the pasted line is the current one. Had the grid taken
    // the key, the clipboard would hold the whole list.
    EXPECT_EQ(clipboardText(), QStringLiteral("2"));
    QApplication::clipboard()->setText(QStringLiteral("45"));
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("45"));
    // Still two lines: "45" went into the editor and was not read as a list.
    EXPECT_EQ(dm->tcourses.displayRowCount(), 2);
}

TEST_F(ListTransferWindowTest, PastedTextsAddMatchesAndNameTheRest)
{
    struct Case {
        QString text;
        std::vector<std::string> added;
        QString box;   // "" for none
    };
    // The first text covers a quantity before or after the name, a decimal comma, other letter
    // case, a plain bullet and an empty checkbox. Two lines for the same product stay two lines.
    // In the second, unmatched lines are named as they were pasted, marker included, and the blank
    // line is not reported.
    const Case cases[] = {
        {QStringLiteral("3 pommes\npommes x3\nCR\u00c8ME FRA\u00ceCHE x 2\n1,5 caf\u00e9 moulu\n- [ ] \u0153ufs\n* P\u00e2tes"),
         {"Pommes|3", "Pommes|3", "Cr\u00e8me fra\u00eeche|2", "Caf\u00e9 moulu|1,5", "\u0152ufs|", "P\u00e2tes|"},
         QString()},
        {QStringLiteral("licorne\n2 eau\n\n- [x] dragon"), {"Eau|2"},
         QStringLiteral("Informations|Aucun article ne correspond \u00e0 ces lignes : licorne, - [x] dragon")},
    };
    for (const Case& c : cases) {
        setList({});
        // questions gathers the boxes shown as "title|text", so it is emptied to hold those of
        // this case alone.
        questions.clear();
        QApplication::clipboard()->setText(c.text);
        transfer->pasteAction()->trigger();
        EXPECT_EQ(listLines(), c.added) << c.text.toStdString();
        EXPECT_EQ(questions, c.box.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.box});
    }
}

TEST_F(ListTransferWindowTest, CopyClearPasteGivesTheSameList)
{
    setList({{"Cr\u00e8me fra\u00eeche", 1.85, 2}, {"\u0152ufs", 2.9, std::nullopt}, {"Pommes", 2.5, 1.5}});
    const std::vector<std::string> before = listLines();
    transfer->copyAction()->trigger();
    answer = filbrac::widgets::MsgButton::Yes;
    frmprincipal->Button12->click();
    // Without an empty list here, the paste would add to the old lines and the comparison would
    // say nothing.
    ASSERT_TRUE(listLines().empty());
    transfer->pasteAction()->trigger();
    EXPECT_EQ(listLines(), before);
    // listLines leaves out prices, so the total checks them: 2 x 1,85 + 1,5 x 2,50 = 7,45, with
    // the line without quantity counting 0.
    EXPECT_EQ(total(), QStringLiteral("7,45 \u20ac"));
}

TEST_F(ListTransferWindowTest, BadClipboardsAreRefusedAndTheListKept)
{
    setList({{"Pommes", 2.5, 3}});
    const std::vector<std::string> before = listLines();
    // setMimeData takes ownership of the object it gets, so the cases hold functions that make a
    // new one when their turn comes.
    auto image = [] {
        auto* data = new QMimeData;
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        data->setImageData(picture);
        return data;
    };
    auto text = [](const QString& t) {
        auto* data = new QMimeData;
        data->setText(t);
        return data;
    };
    // Each text breaks one limit. The repeated "pommes" is 700 000 characters in 100 000 lines and
    // is refused for its lines, the 10 485 760 letters for their length. "pommes" names a known
    // product, so a partial paste would show in the list.
    const std::pair<std::function<QMimeData*()>, QString> cases[] = {
        {image, QStringLiteral("Le presse-papiers ne contient pas de texte")},
        {[&] { return text(QString(10 * 1024 * 1024, u'a')); }, QStringLiteral("trop long")},
        {[&] { return text(QStringLiteral("pommes\n").repeated(100000)); }, QStringLiteral("plus de 1000 lignes")},
        {[&] { return text(QStringLiteral("pommes\u0001\u0002\u0003")); }, QStringLiteral("caract\u00e8res de contr\u00f4le")},
    };
    for (const auto& [data, why] : cases) {
        errors.clear();
        QApplication::clipboard()->setMimeData(data());
        transfer->pasteAction()->trigger();
        // Fatal, because errors[0] is read next.
        ASSERT_EQ(errors.size(), 1u) << why.toStdString();
        EXPECT_TRUE(errors[0].contains(why)) << errors[0].toStdString();
        EXPECT_EQ(listLines(), before) << why.toStdString();
        EXPECT_TRUE(questions.empty());
    }
}

} // namespace
