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
#include <functional>
#include <iterator>
#include <limits>
#include <regex>

using namespace filbrac::ui;

using filbrac::data::dm;
using filbrac::widgets::MsgButton;

namespace {

const QString listQuestion = QStringLiteral(
    "Confirmer|Des modifications de la liste de courses n'ont pas \u00e9t\u00e9 enregistr\u00e9es (le 17/12/2026 \u00e0 21:04). "
    "Les r\u00e9cup\u00e9rer ?");
constexpr std::int64_t kSavedAt = 1797541440;   // 17/12/2026 21:04 UTC

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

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

// Recovery copies that cannot be taken as they stand: each is named in a
// French error box and set aside; a copy holding a line that typing could
// not have made is still offered for its other lines, which "Oui" takes.
TEST_F(Recovery, DamagedCopiesAreNamedSetAsideAndTheirGoodLinesTaken)
{
    const auto origin = [](const std::string& bytes, const std::string& from, const std::string& to) {
        return std::regex_replace(bytes, std::regex(from), to, std::regex_constants::format_first_only);
    };
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> damage;   // of a copy adding Bananes 6
        bool infiniteCerises;                                      // the copy also adds Cerises INF
        const char* fault;
        bool offered;
    };
    const Case cases[] = {
        {"another folder", [&](const std::string& b) { return origin(b, "folder=\"[^\"]*\"", "folder=\"/ailleurs/Data\""); },
         false, "son origine d\u00e9signe un autre dossier, \"/ailleurs/Data\"", false},
        {"a relative folder", [&](const std::string& b) { return origin(b, "folder=\"[^\"]*\"", "folder=\"Data\""); },
         false, "son origine d\u00e9signe un autre dossier, \"Data\"", false},
        {"two origins", [](const std::string& b) { return b + b.substr(b.rfind("<?filbrac-recovery")); }, false,
         "elle indique deux origines", false},
        {"not a packet", [](const std::string& b) { return "\0\0" + b.substr(b.rfind("<?filbrac-recovery")); }, false,
         "ce n'est pas un paquet de donn\u00e9es lisible", false},
        {"an infinite quantity", [](const std::string& b) { return b; }, true,
         "contient des lignes qui ne peuvent pas \u00eatre reprises : ligne 2 : 'INF' n'est pas une valeur", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        objects.reset();
        std::filesystem::remove_all(stateFolder);
        leaveListCopy();
        if (c.infiniteCerises) {
            filbrac::data::Tdm before((folder.path() + u'/').toStdString());
            before.tcourses.openUnwritten(copies().read("Courses.xml")->packet);
            before.tcourses.Append();
            before.tcoursesProduits->setAsString("Cerises");
            before.tcoursesQte->setAsFloat(std::numeric_limits<double>::infinity());
            before.tcourses.Post();
            copies().write(before.tcourses, "Courses.xml", kSavedAt);
        }
        const std::string path = copies().pathFor("Courses.xml");
        const std::string damaged = c.damage(fileText(path));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
        questions.clear();
        errors.clear();
        answer = MsgButton::Yes;
        startKeeping();

        ASSERT_EQ(questions.size(), c.offered ? 1u : 0u);
        if (c.offered) {
            EXPECT_TRUE(questions[0].endsWith(QStringLiteral(
                "Certaines lignes ne peuvent pas \u00eatre reprises. Les r\u00e9cup\u00e9rer ?"))) << questions[0].toStdString();
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("La copie de r\u00e9cup\u00e9ration \"") + QString::fromStdString(path)))
            << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QString::fromUtf8(c.fault))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QStringLiteral("mise de c\u00f4t\u00e9 sous le nom")));
        EXPECT_FALSE(hasCopy("Courses.xml"));
        EXPECT_EQ(QDir(QString::fromStdString(stateFolder)).entryList(QDir::Files).size(), 1);
        EXPECT_EQ(listHasBananas(), c.offered);
        // Nothing the list then holds keeps a save from writing it.
        dm->tcourses.SaveToFile(dataFile("Courses.xml").toStdString());
        EXPECT_FALSE(dm->tcourses.HasUnwrittenChanges());
        objects->recoveryKeeper()->waitForDisk();
    }
    // The program's end trashes no set-aside copy (the journal of the saves stays beside it).
    objects.reset();
    EXPECT_EQ(QDir(QString::fromStdString(stateFolder)).entryList({QStringLiteral("*.endommagee-*")}, QDir::Files).size(), 1);
}

TEST_F(Recovery, ACopyWithATimeNoCalendarShowsSaysSo)
{
    EXPECT_EQ(recoveryQuestion(QStringLiteral("la liste de courses"), std::numeric_limits<qint64>::max() / 2, QString()),
              QStringLiteral("Des modifications de la liste de courses n'ont pas \u00e9t\u00e9 enregistr\u00e9es (\u00e0 une "
                             "date inconnue). Les r\u00e9cup\u00e9rer ?"));
    EXPECT_TRUE(recoveryQuestion(QStringLiteral("x"), kSavedAt, QString()).contains(QStringLiteral("(le 17/12/2026 \u00e0 21:04)")));
}

// A quantity typed into the grid is in the copy within a second, whether
// Enter was pressed or not; left by Esc, the copy goes back to the stored rows.
TEST_F(Recovery, TheRowBeingTypedReachesTheCopyEnterPressedOrNot)
{
    startKeeping();
    addLine("Pommes", 1.5, 3);
    dm->tcourses.SaveToFile(dataFile("Courses.xml").toStdString());
    dm->tcourses.Last();
    filbrac::widgets::TDBGrid* grid = frmprincipal->DBGrid1;
    ASSERT_TRUE(grid->editField(dm->tcoursesQte));
    grid->inplaceEditor()->selectAll();
    QTest::keyClicks(grid->inplaceEditor(), QStringLiteral("42"));
    const auto copiedQuantity = [this]() -> QString {
        objects->recoveryKeeper()->waitForDisk();
        const auto copy = copies().read("Courses.xml");
        if (!copy)
            return QStringLiteral("none");
        filbrac::data::Tdm next((folder.path() + u'/').toStdString());
        next.tcourses.openUnwritten(copy->packet);
        next.tcourses.Last();
        return QString::fromStdString(next.tcoursesQte->AsString());
    };
    QTRY_COMPARE_WITH_TIMEOUT(copiedQuantity(), QStringLiteral("42"), RecoveryKeeper::delayMs + 800);
    QTest::keyClick(grid->inplaceEditor(), Qt::Key_Backspace);
    QTest::keyClick(grid->inplaceEditor(), Qt::Key_Return);
    EXPECT_EQ(dm->tcourses.State(), filbrac::data::DataSetState::dsEdit);
    QTRY_COMPARE_WITH_TIMEOUT(copiedQuantity(), QStringLiteral("4"), RecoveryKeeper::delayMs + 800);
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(dm->tcourses.State(), filbrac::data::DataSetState::dsBrowse);
    QTRY_COMPARE_WITH_TIMEOUT(copiedQuantity(), QStringLiteral("none"), RecoveryKeeper::delayMs + 800);
    EXPECT_TRUE(errors.empty());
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

    // With the user there: "Annuler" cancels the logout. (The quantity
    // being typed reaches a copy of its own within a second.)
    bool asked = false;
    EXPECT_FALSE(sessionMayEnd(true, keeper, [&asked] { asked = true; return false; }));
    EXPECT_TRUE(asked);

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
