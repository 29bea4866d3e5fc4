// The question and notice boxes: what each asks, the fixed button order,
// the default button, and Esc or the close box as a cancel.
#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace filbrac::widgets;
using B = MsgButton;

namespace {

// Drives the message box helpers along two paths. The fixture's tests install a responder, so each
// call to a helper hands over its request and gets a preset answer back, and the test then reads
// the recorded requests. The later tests open real QMessageBox windows through runBox(), which
// queues a callback that inspects and operates the box from inside its modal loop. The two paths
// share the installed responder, so it has to be gone before a real box is wanted.
class Responder : public ::testing::Test {
protected:
    void SetUp() override
    {
        setMessageBoxResponder([this](const MessageBoxRequest& r) {
            // Stored by value, so a test can still read the request after the helper has returned.
            asked.push_back(r);
            return answer;
        });
    }
    // The responder holds a pointer to this fixture; left installed, it would write into a
    // destroyed vector at the next question.
    void TearDown() override { setMessageBoxResponder(nullptr); }

    std::vector<MessageBoxRequest> asked;
    // Read at the moment of each call, through the captured fixture, so a test can change the
    // reply between two questions.
    MsgButton answer = B::Ok;
};

} // namespace

TEST_F(Responder, ConfirmAsksOuiNonAndOnlyOuiIsYes)
{
    // Cancel is tried although the box has no such button: anything but Yes has to count as a
    // refusal.
    for (auto [reply, yes] : {std::pair{B::Yes, true}, {B::No, false}, {B::Cancel, false}}) {
        answer = reply;
        EXPECT_EQ(confirm(QStringLiteral("Effacer la liste ?")), yes);
    }
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].title, QStringLiteral("Confirmer"));
    EXPECT_EQ(asked[0].text, QStringLiteral("Effacer la liste ?"));
    EXPECT_EQ(asked[0].buttons, (std::vector{B::Yes, B::No}));
    EXPECT_EQ(asked[0].defaultButton, B::Yes);
}

TEST_F(Responder, InformationHasOneOk)
{
    information(QStringLiteral("Sauvegarde effectuée"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Informations"));
    EXPECT_EQ(asked[0].text, QString::fromUtf8("Sauvegarde effectuée"));
    EXPECT_EQ(asked[0].buttons, (std::vector{B::Ok}));
    EXPECT_EQ(asked[0].defaultButton, B::Ok);
}

TEST_F(Responder, DeleteConfirmationDeletesOnlyOnOk)
{
    answer = B::Ok;
    EXPECT_TRUE(confirmDelete());
    answer = B::Cancel;
    EXPECT_FALSE(confirmDelete());
    // One request for each call, which also shows that neither answer leads to a second question.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Confirmer"));
    EXPECT_EQ(asked[0].text, QStringLiteral("Supprimer l'enregistrement ?"));
    EXPECT_EQ(asked[0].buttons, (std::vector{B::Ok, B::Cancel}));
    EXPECT_EQ(asked[0].defaultButton, B::Ok);
}

TEST_F(Responder, ButtonsComeInTheFixedOrderAndOkBeatsOuiAsDefault)
{
    // Passed out of order on purpose: the request must list Yes, No, Ok, Cancel, and take Ok as
    // default although Yes stands before it.
    messageDlg(QStringLiteral("t"), QStringLiteral("x"), {B::Cancel, B::Ok, B::No, B::Yes});
    messageDlg(QStringLiteral("t"), QStringLiteral("x"), {B::No, B::Cancel});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].buttons, (std::vector{B::Yes, B::No, B::Ok, B::Cancel}));
    EXPECT_EQ(asked[0].defaultButton, B::Ok);
    // With neither Yes nor Ok in the set, only the order is pinned here, not the default button.
    EXPECT_EQ(asked[1].buttons, (std::vector{B::No, B::Cancel}));
}

// Real boxes on the offscreen platform, driven from inside their own loop.
namespace {

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList labelsLeftToRight;
    QString defaultLabel;
    QPoint centre;
    QPoint screenCentre;
};

// Opens a real box, records its looks in `seen`, then lets `act` operate it. messageDlg() blocks
// until the box ends, so the callback is queued first and runs once the box's own loop turns.
// `act` must end the box, or the call never returns. The captured references stay valid because
// this function is still waiting while the callback runs.
MsgButton runBox(const std::vector<MsgButton>& buttons, SeenBox& seen,
                 const std::function<void(QMessageBox&)>& act)
{
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        QList<QAbstractButton*> shown = box->buttons();
        // The order of buttons() need not be the order on screen, so the buttons are sorted by
        // their global x position.
        std::sort(shown.begin(), shown.end(), [](QAbstractButton* a, QAbstractButton* b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
        for (QAbstractButton* b : shown) {
            seen.labelsLeftToRight << b->text();
            if (auto* p = qobject_cast<QPushButton*>(b); p && p->isDefault())
                seen.defaultLabel = p->text();
        }
        seen.centre = box->frameGeometry().center();
        seen.screenCentre = box->screen()->availableGeometry().center();
        // Last, since everything above has to be read while the box is still open.
        act(*box);
    });
    return messageDlg(QStringLiteral("Titre"), QStringLiteral("Texte"), buttons);
}

// Compares the whole text, access key mark included: "&Non" matches, "Non" gives null.
QAbstractButton* buttonLabelled(QMessageBox& box, const QString& label)
{
    for (QAbstractButton* b : box.buttons())
        if (b->text() == label)
            return b;
    return nullptr;
}

} // namespace

TEST(MessageBoxReal, LooksAndOrdersAsAskedAndClicksAnswer)
{
    SeenBox seen;
    const MsgButton pressed = runBox({B::Cancel, B::Ok, B::No, B::Yes}, seen,
                                     [](QMessageBox& box) { buttonLabelled(box, QStringLiteral("&Non"))->click(); });
    EXPECT_EQ(pressed, B::No);
    EXPECT_EQ(seen.title, QStringLiteral("Titre"));
    EXPECT_EQ(seen.text, QStringLiteral("Texte"));
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.labelsLeftToRight,
              (QStringList{QStringLiteral("&Oui"), QStringLiteral("&Non"), QStringLiteral("OK"), QStringLiteral("Annuler")}));
    EXPECT_EQ(seen.defaultLabel, QStringLiteral("OK"));
    // Leaves room for the rounding of integer centres: one pixel off both ways sums to 2 and
    // passes, two and one sum to 3 and fail.
    EXPECT_LE((seen.centre - seen.screenCentre).manhattanLength(), 2) << seen.centre.x() << "," << seen.centre.y() << " vs " << seen.screenCentre.x() << "," << seen.screenCentre.y();
}

TEST(MessageBoxReal, EnterTakesTheDefaultButton)
{
    SeenBox seen;
    // The key goes to the box, not to a button, so it is the default button that has to answer.
    // Without Ok in the set, that is Yes.
    EXPECT_EQ(runBox({B::Yes, B::No}, seen, [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }), B::Yes);
    EXPECT_EQ(seen.defaultLabel, QStringLiteral("&Oui"));
}

// A cancel gives Cancel when that button is offered, even beside No, and No in a plain Yes/No box.
// A box with Ok alone still reports Cancel, a button it does not show, so callers can tell Esc
// from a click.
TEST(MessageBoxReal, EscAndTheCloseBoxNeverAnswerYesOrOk)
{
    const auto esc = [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); };
    const auto closeBox = [](QMessageBox& box) { box.close(); };
    const struct {
        std::vector<MsgButton> buttons;
        std::function<void(QMessageBox&)> act;
        MsgButton expected;
    } cases[] = {
        {{B::Yes, B::No}, esc, B::No},
        {{B::Yes, B::No}, closeBox, B::No},
        {{B::Ok, B::Cancel}, esc, B::Cancel},
        {{B::Ok, B::Cancel}, closeBox, B::Cancel},
        {{B::Ok}, esc, B::Cancel},
        {{B::Yes, B::No, B::Cancel}, esc, B::Cancel},
    };
    for (const auto& c : cases) {
        SeenBox seen;
        EXPECT_EQ(runBox(c.buttons, seen, c.act), c.expected);
    }
}
