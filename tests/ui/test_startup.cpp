// Start-up: the locale's number settings, the fixed creation order, loading
// failures shown before the program runs, the end of the program.
#include "Collation.h"
#include "Errors.h"
#include "FormatSettings.h"
#include "Udm.h"

#include "ErrorBox.h"
#include "MessageBoxes.h"
#include "Startup.h"
#include "Uapropos.h"
#include "Uparametres.h"
#include "Uprincipal.h"
#include "Ureport.h"
#include "Urestauration.h"
#include "Usaisiecategories.h"
#include "Usaisieproduits.h"
#include "pinned_settings.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontInfo>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <map>

#include <gtest/gtest.h>

using namespace filbrac::report;

using namespace filbrac::ui;
using namespace filbrac::widgets;

// Readable QString values in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

TEST(StartupLocale, NumberSettingsFollowTheLocale)
{
    // French puts the currency sign after the amount with a space, which formats 3 and 8 stand
    // for, so both signs of an amount are checked, not only the positive one.
    const auto fr = formatSettingsFor(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(fr.decimalSeparator, ',');
    // Compared as text, not as one char like the decimal separator: U+202F takes three bytes in
    // UTF-8.
    EXPECT_EQ(fr.thousandSeparator, "\u202f");
    EXPECT_EQ(fr.currencySymbol, "\u20ac");
    EXPECT_EQ(fr.currencyFormat, 3);     // 1 €
    EXPECT_EQ(fr.negCurrencyFormat, 8);  // -1 €
    EXPECT_EQ(fr.currencyDecimals, 2);

    const auto us = formatSettingsFor(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.decimalSeparator, '.');
    EXPECT_EQ(us.thousandSeparator, ",");
    EXPECT_EQ(us.currencySymbol, "$");
    EXPECT_EQ(us.currencyFormat, 0);     // $1
    EXPECT_EQ(us.negCurrencyFormat, 1);  // -$1

    const auto de = formatSettingsFor(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.decimalSeparator, ',');
    EXPECT_EQ(de.thousandSeparator, ".");
    EXPECT_EQ(de.currencyFormat, 3);

    // The number of decimals follows the locale's currency instead of being a fixed two: the yen
    // has no smaller unit.
    EXPECT_EQ(formatSettingsFor(QLocale(QLocale::Japanese, QLocale::Japan)).currencyDecimals, 0);
}

TEST(StartupLook, TahomaFifteenPixelsWithSubstitutesAndQtInFrench)
{
    // The early reading of the font configuration, asked twice, runs once and is waited for.
    startReadingFontConfiguration();
    startReadingFontConfiguration();
    setupFonts(*qApp);
    EXPECT_EQ(QApplication::font().family(), QStringLiteral("Tahoma"));
    // QFont keeps the name that was asked for, while QFontInfo tells which family the matching
    // really gave. This line fails where another font stands in for Tahoma, even though the line
    // above passes.
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(QApplication::font().pixelSize(), 15);
    // Case is ignored, so the check does not depend on how the substitute's name is stored.
    EXPECT_EQ(QFont::substitute(QStringLiteral("Arial")).compare(u"Liberation Sans", Qt::CaseInsensitive), 0);
    EXPECT_FALSE(QFont::substitutes(QStringLiteral("Elephant")).isEmpty());

    // The current text is taken as the reference, whatever it is, so the German call is judged by
    // whether it changes anything. It has to come before the French call, which does change the
    // text.
    const QString before = QCoreApplication::translate("QPlatformTheme", "Cancel");
    installQtTranslations(*qApp, QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), before) << "only French is loaded";
    // The skip stands after the font and German checks, so those still run on a machine without
    // the translation file.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_fr.qm")))
        GTEST_SKIP() << "Qt's French translations are not installed";
    installQtTranslations(*qApp, QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
}

namespace {

// Created at start-up; then each other window at its first use, here in this order.
const std::vector<std::string> startOrder{"frmprincipal", "dm"};
// Begins with the two entries of startOrder. The first-use part is the order in which the tests
// name the windows, so a test that uses them in another order gets another log.
const std::vector<std::string> creationOrder{"frmprincipal",        "dm",              "frmsauvegarde",
                                             "frmsaisiecategories", "frmsaisieproduits", "frmrestauration",
                                             "frmreport",           "frmapropos"};

// A program folder with a Data folder, which is also the working folder.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal check, because the following steps make this folder the working folder and write
        // into it.
        ASSERT_TRUE(folder.isValid());
        QCoreApplication::setApplicationName(QStringLiteral("Filbrac"));
        oldCurrent = QDir::currentPath();
        QDir::setCurrent(folder.path());
        QDir(folder.path()).mkpath(QStringLiteral("Data"));
        // Error boxes go into the same log as the observer's creation names, so a test can check
        // where a box falls between two creations, and no box waits for a click.
        setErrorSink([this](const QString& title, const QString& text) {
            log.push_back("box " + title.toStdString() + ": " + text.toStdString());
        });
    }
    void TearDown() override
    {
        // The sink holds a pointer to this fixture, so it must be gone before the fixture is
        // destroyed. The working folder is then left before the QTemporaryDir member deletes it.
        setErrorSink(nullptr);
        QDir::setCurrent(oldCurrent);
    }

    std::string programFolder() const { return (folder.path() + u'/').toStdString(); }
    QString dataFile(const char* name) const { return folder.path() + QStringLiteral("/Data/") + QString::fromUtf8(name); }
    StartupObserver recorder()
    {
        // The callback writes through this fixture, so whatever receives it must not outlive the
        // test.
        return [this](const char* reference) { log.emplace_back(reference); };
    }

    // Writes the three data files with the engine: two categories, one product, one list line.
    void writeDataFiles()
    {
        filbrac::data::Tdm seed(programFolder());
        seed.tcategories.Append();
        seed.tcategoriesCategories->setAsString("Fruits");
        seed.tcategories.Post();
        seed.tcategories.Append();
        seed.tcategoriesCategories->setAsString("Légumes");
        seed.tcategories.Post();
        seed.tproduits.Append();
        // Products and list lines refer to a category by its name, so this text must match the
        // category added above.
        seed.tproduitsCategories->setAsString("Fruits");
        seed.tproduitsProduits->setAsString("Pommes");
        seed.tproduitsPrix->setAsFloat(2.5);
        seed.tproduits.Post();
        seed.tcourses.Append();
        seed.tcoursesCategories->setAsString("Fruits");
        seed.tcoursesProduits->setAsString("Pommes");
        seed.tcoursesPrix->setAsFloat(2.5);
        seed.tcoursesQte->setAsFloat(3);
        seed.tcourses.Post();
        // dataFilePath must lead to the Data folder made by SetUp, because the tests remove or
        // damage the same files through dataFile.
        seed.tcategories.SaveToFile(seed.dataFilePath("Categories.xml"));
        seed.tproduits.SaveToFile(seed.dataFilePath("Produits.xml"));
        seed.tcourses.SaveToFile(seed.dataFilePath("Courses.xml"));
    }

    // Every file below the program folder with a digest of its bytes.
    std::map<QString, QByteArray> snapshot() const
    {
        // Keyed by path, so comparing two snapshots shows an added, removed or changed file alike,
        // and the order in which the folder is walked does not matter.
        std::map<QString, QByteArray> files;
        QDirIterator it(folder.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            f.open(QIODevice::ReadOnly);
            files[f.fileName()] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
        }
        return files;
    }

    filbrac::test::PinnedSettings settings;
    QTemporaryDir folder;
    QString oldCurrent;
    // Creations, error boxes and questions in the order in which they happened.
    std::vector<std::string> log;
};

// Meant for the time after the application objects are gone: the data module and all seven windows
// must then read as null.
bool allReferencesCleared()
{
    return !frmprincipal && !filbrac::data::dm && !frmsauvegarde && !frmsaisiecategories && !frmsaisieproduits
        && !frmrestauration && !frmreport && !frmapropos;
}

} // namespace

TEST_F(StartupTest, CreatesInOrderHiddenAndDestroysLastCreatedFirst)
{
    writeDataFiles();
    // Declared outside the block, because the destroyed handlers write to it while the objects go
    // away at the block's end.
    std::vector<std::string> destroyed;
    // Starts as false, so the test also fails if the main window's destroyed signal never comes.
    bool dmGoneBeforeMainWindow = false;
    {
        ApplicationObjects objects(programFolder(), recorder());
        EXPECT_EQ(log, startOrder);
        // existing() looks without creating. Using a reference as a pointer, as the table below
        // does, builds the window.
        EXPECT_TRUE(!frmsauvegarde.existing() && !frmsaisiecategories.existing() && !frmsaisieproduits.existing()
                    && !frmrestauration.existing() && !frmreport.existing() && !frmapropos.existing())
            << "the other windows wait for their first use";

        // Filling this table is what creates the windows: a braced list is evaluated from left to
        // right, so its order is the creation order checked next. The data module is no widget and
        // is therefore followed separately.
        const std::pair<QWidget*, const char*> windows[] = {
            {frmprincipal, "frmprincipal"},       {frmsauvegarde, "frmsauvegarde"},
            {frmsaisiecategories, "frmsaisiecategories"}, {frmsaisieproduits, "frmsaisieproduits"},
            {frmrestauration, "frmrestauration"}, {frmreport, "frmreport"},
            {frmapropos, "frmapropos"}};
        EXPECT_EQ(log, creationOrder);
        for (auto [window, name] : windows) {
            ASSERT_NE(window, nullptr) << name;
            EXPECT_FALSE(window->isVisible()) << name;
            // The name is copied into the handler, because destroyed is sent from the QObject
            // destructor, when the window's own class part is already gone.
            QObject::connect(window, &QObject::destroyed, [&destroyed, name = std::string(name)] {
                destroyed.push_back(name);
            });
        }
        // The data module was created second, so it must go just before the main window: its
        // reference has to be null by the time this signal arrives.
        QObject::connect(frmprincipal, &QObject::destroyed, [&] { dmGoneBeforeMainWindow = filbrac::data::dm == nullptr; });

        // The dialogs belong to the main window, so only it has a taskbar button.
        for (QWidget* dialog : {static_cast<QWidget*>(frmsauvegarde), static_cast<QWidget*>(frmsaisiecategories),
                                static_cast<QWidget*>(frmsaisieproduits), static_cast<QWidget*>(frmrestauration),
                                static_cast<QWidget*>(frmapropos)}) {
            EXPECT_EQ(dialog->parentWidget(), frmprincipal);
            const Qt::WindowFlags flags = dialog->windowFlags();
            // This flag switches off the default title-bar hints, so the buttons missing in the
            // next check are really not asked for.
            EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
            EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint));
        }

        objects.showMainWindow();
        EXPECT_TRUE(frmprincipal->isVisible());
        EXPECT_FALSE(frmapropos->isVisible());
        EXPECT_EQ(log, creationOrder) << "no error box on a clean start, and each window is built once";
    }
    // The creation order backwards, without dm, which sends no signal here and is covered by the
    // flag below.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"frmapropos", "frmreport", "frmrestauration", "frmsaisieproduits",
                                                   "frmsaisiecategories", "frmsauvegarde", "frmprincipal"}));
    EXPECT_TRUE(dmGoneBeforeMainWindow);
    EXPECT_TRUE(allReferencesCleared());
}

TEST_F(StartupTest, CleanStartLoadsTheThreeFilesWithTheirFirstRowsCurrent)
{
    writeDataFiles();
    // No observer is given, so the log can only receive error boxes, and an empty log at the end
    // means that each file loaded without one.
    ApplicationObjects objects(programFolder());
    EXPECT_EQ(filbrac::data::dm->tcategories.RecordCount(), 2);
    // The seed was last on its second category, so reading the first one shows that loading moves
    // to the first row.
    EXPECT_EQ(filbrac::data::dm->tcategoriesCategories->AsString(), "Fruits");
    EXPECT_EQ(filbrac::data::dm->tproduits.RecordCount(), 1);
    EXPECT_EQ(filbrac::data::dm->tcourses.RecordCount(), 1);
    EXPECT_TRUE(log.empty());
}

TEST_F(StartupTest, MissingCategoriesShowsTheFileErrorFirstAndStillLoadsTheOtherFiles)
{
    writeDataFiles();
    QFile::remove(dataFile("Categories.xml"));

    ApplicationObjects objects(programFolder(), recorder());
    objects.showMainWindow();

    // Two creations and one box, three entries in all. This has to be checked before
    // frmsaisiecategories is used below, as that adds a fourth.
    ASSERT_EQ(log.size(), startOrder.size() + 1);
    EXPECT_EQ(log[0], "frmprincipal");
    EXPECT_EQ(log[1], "dm");
    const std::string expectedStart =
        "box Filbrac: Impossible d'ouvrir le fichier \"" + dataFile("Categories.xml").toStdString() + "\". ";
    // Only the start is compared, because a reason follows the file name; of that reason, only the
    // closing full stop is checked.
    EXPECT_EQ(log[2].substr(0, expectedStart.size()), expectedStart) << log[2];
    EXPECT_EQ(log[2].back(), '.');
    EXPECT_TRUE(frmprincipal->isVisible()) << "start-up goes on after the error box";
    // This get() is the window's first use: it must be built even though its table is closed, and
    // its name then ends the log.
    ASSERT_NE(frmsaisiecategories.get(), nullptr);
    EXPECT_EQ(log.back(), "frmsaisiecategories");

    EXPECT_FALSE(filbrac::data::dm->tcategories.Active());
    EXPECT_EQ(filbrac::data::dm->tproduits.RecordCount(), 1);
    EXPECT_EQ(filbrac::data::dm->tcourses.RecordCount(), 1);
}

TEST_F(StartupTest, MissingListFileFailsTheFirstRecomputeYetShowsTheWindow)
{
    writeDataFiles();
    QFile::remove(dataFile("Courses.xml"));

    ApplicationObjects objects(programFolder(), recorder());
    objects.showMainWindow();

    // Four entries: two creations, the box for the missing file, then the box for using the table
    // that stayed closed.
    ASSERT_EQ(log.size(), startOrder.size() + 2);
    // rfind from position 0 can only match at the very start, so this tests a prefix.
    EXPECT_EQ(log[2].rfind("box Filbrac: Impossible d'ouvrir le fichier \"", 0), 0u) << log[2];
    EXPECT_EQ(log.back(),
              "box Filbrac: tcourses: Impossible d'effectuer cette op\u00e9ration sur un ensemble de donn\u00e9es ferm\u00e9.");
    EXPECT_TRUE(frmprincipal->isVisible());
    EXPECT_FALSE(filbrac::data::dm->tcourses.Active());
}

TEST_F(StartupTest, MalformedProductsFileLeavesOnlyItsTableClosed)
{
    writeDataFiles();
    {
        // The inner block closes the file, and so flushes it, before the application objects read
        // it.
        QFile f(dataFile("Produits.xml"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The XML starts correctly but stops inside its metadata, so the file can be opened and
        // fails only when it is read.
        f.write("<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA>");
    }

    ApplicationObjects objects(programFolder(), recorder());

    ASSERT_EQ(log.size(), startOrder.size() + 1);
    EXPECT_EQ(log[2], "box Filbrac: Mismatch in datapacket.");
    EXPECT_TRUE(filbrac::data::dm->tcategories.Active());
    EXPECT_EQ(filbrac::data::dm->tcategories.RecordCount(), 2);
    EXPECT_FALSE(filbrac::data::dm->tproduits.Active());
    EXPECT_EQ(filbrac::data::dm->tcourses.RecordCount(), 1);
}

TEST_F(StartupTest, ClosingTheMainWindowEndsTheProgramWithCodeZeroOnceTheQuestionLetsIt)
{
    writeDataFiles();
    // Taken after the seed files are written, as the state the folder must still have at the end.
    const auto before = snapshot();
    StartupOptions options;
    options.programFolder = programFolder();
    options.locale = QLocale(QLocale::French, QLocale::France);
    options.observer = recorder();
    // One answer for each question, taken from the front, so the list must be as long as the
    // number of questions asked.
    std::vector<MsgButton> answers{MsgButton::Cancel, MsgButton::No};
    setMessageBoxResponder([&](const MessageBoxRequest& request) {
        log.push_back("question " + request.text.toStdString());
        const MsgButton answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    bool keptRunning = false;
    // The timer can only fire once runFilbrac has its event loop running; before that call there
    // is no main window to close.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(frmprincipal, nullptr);
        ASSERT_TRUE(frmprincipal->isVisible());
        // The edit leaves a change that is not saved, which is what makes closing ask the
        // question.
        filbrac::data::dm->tcourses.Edit();
        filbrac::data::dm->tcoursesQte->setAsFloat(7);  // a change never saved
        frmprincipal->close();                    // answered "Annuler"
        // The second close waits for another turn of the event loop, so the first refusal is seen
        // to have kept both the window and the loop alive.
        QTimer::singleShot(0, [&] {
            keptRunning = frmprincipal && frmprincipal->isVisible();
            frmprincipal->close();                // answered "&Non"
        });
    });

    const int code = runFilbrac(*qApp, options);
    // The responder refers to local variables of this test, so it is removed as soon as the
    // program has ended.
    setMessageBoxResponder(nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(keptRunning);
    std::vector<std::string> expected = startOrder;
    // The same question twice, once for each close, and nothing else: no error box and no window
    // built beyond the first two.
    expected.insert(expected.end(), 2, "question Enregistrer les modifications de la liste de courses ?");
    EXPECT_EQ(log, expected);
    EXPECT_EQ(snapshot(), before) << "nothing is written on a no";
    EXPECT_TRUE(allReferencesCleared());
    // The French locale passed in the options has reached the data engine's own settings.
    EXPECT_EQ(filbrac::data::formatSettings().decimalSeparator, ',');
}

TEST_F(StartupTest, AnErrorOutsideEveryHandlerShowsTheFatalBoxAndEndsWithCodeOne)
{
    writeDataFiles();
    StartupOptions options;
    options.programFolder = programFolder();
    options.locale = QLocale(QLocale::French, QLocale::France);
    // Throws at the second creation, when frmprincipal has already been reported, so the way out
    // has to clean up a start that is half done.
    options.observer = [](const char* reference) {
        if (std::string(reference) == "dm")
            throw std::runtime_error("creation impossible");
    };

    EXPECT_EQ(runFilbrac(*qApp, options), 1);
    // This observer records no names, so the fatal box is the only entry.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("box Erreur d'application: ", 0), 0u) << log[0];
    EXPECT_NE(log[0].find("std::runtime_error"), std::string::npos) << log[0];
    // The full stop is added by the box; the thrown text has none.
    EXPECT_NE(log[0].find("creation impossible."), std::string::npos) << log[0];
    EXPECT_TRUE(allReferencesCleared());
}
