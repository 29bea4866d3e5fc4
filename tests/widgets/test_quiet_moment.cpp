// The program's own questions wait for a quiet moment: no modal window (a
// question being answered counts), no cell being typed into, no key pressed
// for the pause; one question a quiet moment, and none for a window gone.
#include "MessageBoxes.h"
#include "ModalGate.h"
#include "QuietMoment.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace filbrac::widgets;

namespace {

class QuietMoments : public ::testing::Test {
protected:
    void SetUp() override
    {
        moment.setKeyPause(300);
        QTest::qWait(350);   // keys of earlier tests forgotten
        ASSERT_TRUE(moment.quiet());
    }
    void TearDown() override { moment.setKeyPause(QuietMoment::defaultKeyPause); }

    QuietMoment& moment = QuietMoment::instance();
    std::vector<std::string> asked;
};

TEST_F(QuietMoments, AQuestionWaitsForModalWindowsKeysAndTypedRows)
{
    {
        const ModalHold open;
        moment.whenQuiet([this] { asked.push_back("copie"); });
        QTest::qWait(400);
        EXPECT_TRUE(asked.empty());
    }
    QTRY_COMPARE(asked.size(), std::size_t(1));

    // A key just pressed holds it back for the pause.
    QLineEdit box;
    box.show();
    QTest::keyClick(&box, Qt::Key_A);
    moment.whenQuiet([this] { asked.push_back("fusion"); });
    EXPECT_EQ(asked.size(), 1u);
    QTRY_COMPARE(asked.size(), std::size_t(2));

    // So does a row being typed into, for as long as it is.
    bool typing = true;
    auto owner = std::make_unique<QObject>();
    moment.setRowBeingEdited(owner.get(), [&typing] { return typing; });
    moment.whenQuiet([this] { asked.push_back("fichier"); });
    QTest::qWait(700);
    EXPECT_EQ(asked.size(), 2u);
    typing = false;
    QTRY_COMPARE(asked.size(), std::size_t(3));
    owner.reset();   // its test goes with it
}

TEST_F(QuietMoments, QuestionsComeOneAtATimeAndAGoneContextDropsItsQuestion)
{
    int open = 0;
    int most = 0;
    setMessageBoxResponder([&](const MessageBoxRequest& r) {
        asked.push_back(r.text.toStdString());
        most = std::max(most, ++open);
        QTest::qWait(400);   // the box's own loop runs meanwhile
        --open;
        return MsgButton::Ok;
    });
    auto context = std::make_unique<QObject>();
    {
        const ModalHold held;
        moment.whenQuiet([] { information(QStringLiteral("un")); });
        moment.whenQuiet([] { information(QStringLiteral("deux")); });
        moment.whenQuiet([] { information(QStringLiteral("oubli\u00e9e")); }, context.get());
    }
    context.reset();
    QTRY_COMPARE(asked.size(), std::size_t(2));
    QTest::qWait(600);
    setMessageBoxResponder(nullptr);
    EXPECT_EQ(asked, (std::vector<std::string>{"un", "deux"}));
    EXPECT_EQ(most, 1);
}

} // namespace
