// Recovery copies in the running program: written within a second of a
// stored change and dropped by a write, offered at start-up (yes, no, a data
// file changed since, a damaged copy), a state folder that cannot be written,
// the session's end, and the paths that must keep a copy: a quit after a
// table failed to load, a restore that copied nothing.
#include "mainwindow_test_support.h"

#include "RecoveryCopy.h"
#include "RecoveryKeeper.h"
#include "SessionEnd.h"
#include "Urestauration.h"

#include <QLineEdit>
#include <QSessionManager>

#include <filesystem>
#include <fstream>

using namespace filbrac::ui;

using filbrac::data::dm;
using filbrac::widgets::MsgButton;

namespace {

const QString listQuestion = QStringLiteral(
    "Confirmer|Des modifications de la liste de courses n'ont pas \u00e9t\u00e9 enregistr\u00e9es (le 17/12/2026 \u00e0 21:04). "
    "Les r\u00e9cup\u00e9rer ?");
constexpr std::int64_t kSavedAt = 1797541440;   // 17/12/2026 21:04 UTC

class Recovery : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The trash the declined copies go to.
        qputenv("XDG_DATA_HOME", (folder.path() + QStringLiteral("/share")).toUtf8());
        stateFolder = (folder.path() + QStringLiteral("/state/filbrac")).toStdString();
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        qunsetenv("XDG_DATA_HOME");
    }
    void startKeeping()
    {
        objects = std::make_unique<ApplicationObjects>((folder.path() + u'/').toStdString(), StartupObserver{}, stateFolder);
        objects->showMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frmprincipal));
    }
    filbrac::data::RecoveryCopies copies() const
    {
        return filbrac::data::RecoveryCopies(stateFolder, (folder.path() + QStringLiteral("/Data")).toStdString());
    }
    bool hasCopy(const char* file) const { return std::filesystem::exists(copies().pathFor(file)); }
    // A copy of the list with a line of bananas added, as a killed program left it.
    void leaveListCopy()
    {
        filbrac::data::Tdm before((folder.path() + u'/').toStdString());
        before.tcourses.LoadFromFile(dataFile("Courses.xml").toStdString());
        before.tcourses.Append();
        before.tcoursesProduits->setAsString("Bananes");
        before.tcoursesQte->setAsFloat(6);
        before.tcourses.Post();
        copies().write(before.tcourses, "Courses.xml", kSavedAt);
    }
    static bool listHasBananas()
    {
        for (int row = 0; row < dm->tcourses.RecordCount(); ++row)
            if (std::get<std::string>(dm->tcourses.valueAt(row, *dm->tcoursesProduits)) == "Bananes")
                return true;
        return false;
    }
    std::string stateFolder;
};

} // namespace

TEST_F(Recovery, EachStoredChangeReachesItsCopyWithinASecondAndAWriteDropsIt)
{
    startKeeping();
    addLine("Bananes", 1.5, 2);
    EXPECT_FALSE(hasCopy("Courses.xml"));   // not on the post's own path
    QTRY_VERIFY_WITH_TIMEOUT(hasCopy("Courses.xml"), RecoveryKeeper::delayMs + 500);
    EXPECT_FALSE(hasCopy("Produits.xml"));
    dm->tcourses.SaveToFile(dataFile("Courses.xml").toStdString());
    objects->recoveryKeeper()->waitForDisk();
    EXPECT_FALSE(hasCopy("Courses.xml"));

    // The products, changed in the main window's grid.
    dm->tproduits.Edit();
    dm->tproduitsPrix->setAsFloat(9.99);
    dm->tproduits.Post();
    QTRY_VERIFY_WITH_TIMEOUT(hasCopy("Produits.xml"), RecoveryKeeper::delayMs + 500);
    const auto copy = copies().read("Produits.xml");
    ASSERT_TRUE(copy);
    errors.clear();
}

TEST_F(Recovery, AtStartUpYesTakesTheRowsBackUnwrittenAndNoPutsTheCopyInTheTrash)
{
    struct Case {
        const char* name;
        MsgButton answer;
        bool fileChanged;
    };
    const Case cases[] = {
        {"yes", MsgButton::Yes, false},
        {"no", MsgButton::No, false},
        {"yes, the file changed since", MsgButton::Yes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        objects.reset();
        std::filesystem::remove_all((folder.path() + QStringLiteral("/share")).toStdString());
        ASSERT_TRUE(QFile::remove(dataFile("Courses.xml")) && QFile::copy(fixture("Courses.xml"), dataFile("Courses.xml")));
        QFile(dataFile("Courses.xml")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        leaveListCopy();
        if (c.fileChanged) {
            filbrac::data::Tdm other((folder.path() + u'/').toStdString());
            other.tcourses.LoadFromFile(dataFile("Courses.xml").toStdString());
            other.tcourses.Append();
            other.tcoursesProduits->setAsString("Cerises");
            other.tcourses.Post();
            other.tcourses.SaveToFile(dataFile("Courses.xml").toStdString());
        }
        const QByteArray file = fileBytes("Courses.xml");
        questions.clear();
        answer = c.answer;
        startKeeping();

        QString expected = listQuestion;
        if (c.fileChanged)
            expected.replace(QStringLiteral("21:04). "), QStringLiteral("21:04). Le fichier Courses.xml a \u00e9t\u00e9 modifi\u00e9 depuis. "));
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].toStdString(), expected.toStdString());
        EXPECT_EQ(listHasBananas(), c.answer == MsgButton::Yes);
        EXPECT_EQ(dm->tcourses.HasUnwrittenChanges(), c.answer == MsgButton::Yes);
        EXPECT_EQ(fileBytes("Courses.xml"), file);   // nothing written either way
        const QDir trash(folder.path() + QStringLiteral("/share/Trash/files"));
        EXPECT_EQ(trash.entryList(QDir::Files).size(), c.answer == MsgButton::No ? 1 : 0);
        EXPECT_EQ(hasCopy("Courses.xml"), c.answer == MsgButton::Yes);
        EXPECT_TRUE(errors.empty());
    }
}

TEST_F(Recovery, ADamagedCopyIsNamedSetAsideAndTheProgramStartsAsUsual)
{
    leaveListCopy();
    std::ofstream(copies().pathFor("Courses.xml"), std::ios::binary) << "<DATAPACKET";
    startKeeping();
    EXPECT_TRUE(questions.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("endommag\u00e9e"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("mise de c\u00f4t\u00e9"))) << errors[0].toStdString();
    EXPECT_FALSE(hasCopy("Courses.xml"));
    EXPECT_EQ(QDir(QString::fromStdString(stateFolder)).entryList(QDir::Files).size(), 1);
    EXPECT_FALSE(listHasBananas());
    EXPECT_TRUE(dm->tcourses.Active());
}

TEST_F(Recovery, AStateFolderThatCannotBeWrittenIsToldOnceAndTheProgramGoesOn)
{
    std::ofstream(folder.path().toStdString() + "/state") << "a file where the folder would go";
    startKeeping();
    addLine("Bananes", 1.5, 2);
    QTest::qWait(RecoveryKeeper::delayMs + 300);
    addLine("Cerises", 3, 1);
    QTest::qWait(RecoveryKeeper::delayMs + 300);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("copie de r\u00e9cup\u00e9ration"))) << errors[0].toStdString();
    dm->tcourses.SaveToFile(dataFile("Courses.xml").toStdString());
    EXPECT_EQ(countLinesInFile(), 2);
}

TEST_F(Recovery, TheSessionsEndAsksWhenItMayAndOtherwiseKeepsTheTypedQuantity)
{
    startKeeping();
    RecoveryKeeper& keeper = *objects->recoveryKeeper();
    addLine("Bananes", 1.5, std::nullopt);
    dm->tcourses.SaveToFile(dataFile("Courses.xml").toStdString());
    dm->tcourses.Last();
    ASSERT_TRUE(frmprincipal->DBGrid1->editField(dm->tcoursesQte));
    QTest::keyClicks(frmprincipal->DBGrid1->inplaceEditor(), QStringLiteral("4"));

    // With the user there: "Annuler" cancels the logout, and no copy is made then.
    bool asked = false;
    EXPECT_FALSE(sessionMayEnd(true, keeper, [&asked] { asked = true; return false; }));
    EXPECT_TRUE(asked);
    EXPECT_FALSE(hasCopy("Courses.xml"));

    // Through Qt's session manager, with nobody to ask, as start-up wires it.
    int quitQuestions = 0;
    watchSessionEnd(*qApp, keeper, [&quitQuestions] { ++quitQuestions; return true; });
    auto* manager = qApp->findChild<QSessionManager*>();
    ASSERT_TRUE(manager);
    ASSERT_FALSE(manager->allowsInteraction());
    emit qApp->commitDataRequest(*manager);
    EXPECT_EQ(quitQuestions, 0);
    EXPECT_TRUE(errors.empty());
    const auto copy = copies().read("Courses.xml");
    ASSERT_TRUE(copy);
    filbrac::data::Tdm next((folder.path() + u'/').toStdString());
    next.tcourses.openUnwritten(copy->packet);
    next.tcourses.Last();
    EXPECT_EQ(next.tcoursesProduits->AsString(), "Bananes");
    EXPECT_EQ(next.tcoursesQte->AsFloat(), 4.0);
}

// Only changes the quit question was about go to the trash: the list, whose
// damaged file left its table closed, was asked nothing, and its copy waits
// for a start that can load the file.
TEST_F(Recovery, AQuitKeepsTheCopyOfATableWhoseFileCouldNotBeLoaded)
{
    leaveListCopy();
    QFile damaged(dataFile("Courses.xml"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("hello");
    damaged.close();
    startKeeping();
    ASSERT_FALSE(dm->tcourses.Active());
    EXPECT_TRUE(questions.empty());
    errors.clear();
    dm->tproduits.Edit();
    dm->tproduitsPrix->setAsFloat(9.99);
    dm->tproduits.Post();
    objects->recoveryKeeper()->writeNow(false, false);
    ASSERT_TRUE(hasCopy("Produits.xml"));

    answer = MsgButton::No;
    EXPECT_TRUE(frmprincipal->close());
    objects->recoveryKeeper()->discardDeclined();
    EXPECT_FALSE(hasCopy("Produits.xml")) << "declined at the quit question";
    EXPECT_TRUE(hasCopy("Courses.xml"));
    EXPECT_EQ(QDir(folder.path() + QStringLiteral("/share/Trash/files")).entryList(QDir::Files).size(), 1);
}

// The tables are closed around the copy; a change ended there is copied
// once they are open again, even when the user took longer than the
// copy's delay to answer and the restore then copied nothing.
TEST_F(Recovery, AChangeTypedJustBeforeACancelledRestoreGetsItsCopy)
{
    startKeeping();
    addLine("Bananes", 1.5, std::nullopt);
    dm->tcourses.SaveToFile(dataFile("Courses.xml").toStdString());
    objects->recoveryKeeper()->waitForDisk();
    ASSERT_FALSE(hasCopy("Courses.xml"));
    dm->tcourses.Last();
    dm->tcourses.Edit();
    dm->tcoursesQte->setAsFloat(4);   // typed, not posted

    filbrac::widgets::setMessageBoxResponder([this](const filbrac::widgets::MessageBoxRequest& request) {
        questions.push_back(request.title + u'|' + request.text);
        QTest::qWait(RecoveryKeeper::delayMs + 300);   // the user reads the copy's refusal
        return MsgButton::Ok;
    });
    frmrestauration->Edit1->clear();
    frmrestauration->Button2Click();
    ASSERT_EQ(questions.size(), 1u);   // the copy's refusal of an empty path
    ASSERT_TRUE(dm->tcourses.Active());
    EXPECT_TRUE(dm->tcourses.HasUnwrittenChanges());
    ASSERT_TRUE(QTest::qWaitFor([this] { return hasCopy("Courses.xml"); }, RecoveryKeeper::delayMs + 500));
    const auto copy = copies().read("Courses.xml");
    ASSERT_TRUE(copy);
    filbrac::data::Tdm next((folder.path() + u'/').toStdString());
    next.tcourses.openUnwritten(copy->packet);
    next.tcourses.Last();
    EXPECT_EQ(next.tcoursesQte->AsFloat(), 4.0);
}
