// The built program ended without a word: killed (-9) right after each kind
// of change, a quantity still being typed among them, then started again,
// which offers the rows back; SIGTERM with a quantity still being typed; a
// copy of another data folder. Each start runs
// the program with a one-change script (program_with_script.cpp).
#include "Udm.h"
#include "pinned_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <signal.h>
#include <sys/types.h>
#include <string>

#include <gtest/gtest.h>

namespace {

// What one finished run leaves for the checks: its standard output cut into non-empty lines, and
// its exit code, -1 until reportAfter fills it in.
struct ProgramRun {
    QStringList lines;
    int exitCode = -1;
};

// Every test gets a fresh temporary root with its own program folder, state folder and trash.
// Successive runs inside one test share that root, and this is how a copy left by a killed run is
// found by the next one; a test that loops must therefore clear the copy before its next pass.
class RecoveryProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        makeProgramFolder(program());
        // Starts from the test's own environment so that things like the display carry over; the
        // entries inserted below replace the user's folders, keeping real state and trash out of
        // reach.
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root.path() + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), root.path() + QStringLiteral("/state"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.path() + QStringLiteral("/share"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.path() + QStringLiteral("/run"));
        // The program on the test's X display, writing numbers the French way.
        if (env.contains(QStringLiteral("DISPLAY")))
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // LC_ALL outranks LANG and the other LC_ variables, whatever the machine has set. The
        // product check further down relies on it, expecting "9,99" with a comma.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("fr_FR.UTF-8"));
        QDir(root.path()).mkpath(QStringLiteral("run"));
        // A runtime folder has to be open to its owner alone, and mkpath leaves the mode to the
        // umask; Qt complains about wider permissions.
        QFile(root.path() + QStringLiteral("/run")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString program() const { return root.path() + QStringLiteral("/program"); }

    // A program folder whose list holds Pommes 3 and Poires 1, all written.
    static void makeProgramFolder(const QString& folder)
    {
        QDir().mkpath(folder + QStringLiteral("/Data"));
        for (const char* name : {"Categories.xml", "Produits.xml"}) {
            const QString target = folder + QStringLiteral("/Data/") + QString::fromUtf8(name);
            // QFile::copy refuses to overwrite, so the folder must be a new one. A failed
            // assertion returns from this function only, leaving the caller to run on.
            ASSERT_TRUE(QFile::copy(QStringLiteral(FILBRAC_TEST_DATA "/Data/") + QString::fromUtf8(name), target));
            // The copy inherits the fixture's permissions, and a read-only fixture would otherwise
            // give the program a data file it could not write.
            QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        filbrac::test::PinnedSettings settings;
        filbrac::data::Tdm store((folder + u'/').toStdString());
        // The order matters: Pommes is stored first and Poires last, and some checks compare the
        // reported lines without sorting them.
        for (const auto& [product, quantity] : {std::pair{"Pommes", 3.0}, std::pair{"Poires", 1.0}}) {
            store.tcourses.Append();
            store.tcoursesCategories->setAsString("Fruits");
            store.tcoursesProduits->setAsString(product);
            store.tcoursesQte->setAsFloat(quantity);
            store.tcourses.Post();
        }
        store.tcourses.SaveToFile(store.dataFilePath("Courses.xml"));
    }

    // A file that cannot be opened reads as empty, which shows up as a difference from the bytes
    // taken earlier.
    QByteArray file(const char* name) const
    {
        QFile f(program() + QStringLiteral("/Data/") + QString::fromUtf8(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The caller owns the process, since it still has to read from it, signal it or wait for it.
    // Standard error is forwarded to the test's own, which keeps standard output down to the lines
    // the checks parse.
    void startScript(QProcess& process, const QString& folder, const char* answer, const char* action)
    {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(FILBRAC_SCRIPTED_PROGRAM), {folder, QString::fromUtf8(answer), QString::fromUtf8(action)});
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    // Starts the program, makes the change, waits for its copy's second, kills it.
    void changeThenKill(const char* action)
    {
        QProcess process;
        startScript(process, program(), "non", action);
        QString out;
        // READY may arrive split over two reads, hence the accumulation. The wait returns false on
        // a timeout or once the program has ended, so a run that dies early leaves the loop and
        // fails the assertion below.
        while (!out.contains(QStringLiteral("READY")) && process.waitForReadyRead(20000))
            out += QString::fromUtf8(process.readAllStandardOutput());
        ASSERT_TRUE(out.contains(QStringLiteral("READY"))) << out.toStdString();
        QTest::qWait(1300);
        // On Unix this is SIGKILL, which a program cannot catch: whatever the next start offers
        // was already on disk, with 300 ms of margin over the second.
        process.kill();
        ASSERT_TRUE(process.waitForFinished(10000));
    }
    // Starts the program, answers the start-up question, reports the tables.
    ProgramRun reportAfter(const char* answer, const QString& folder)
    {
        QProcess process;
        startScript(process, folder, answer, "report");
        ProgramRun run;
        // This function returns a value, so it cannot use a fatal assertion. A run that hangs is
        // killed and its partial output returned, for the caller's checks to judge.
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
        }
        run.exitCode = process.exitCode();
        for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
            run.lines << line;
        return run;
    }
    // Counts the trashed files themselves and not their entries in the sibling info folder, which
    // would double the figure. Before anything is trashed the folder does not exist and the count
    // is 0.
    int trashedFiles() const
    {
        return int(QDir(root.path() + QStringLiteral("/share/Trash/files")).entryList(QDir::Files).size());
    }

    QTemporaryDir root;
    QProcessEnvironment env;
};

// Stops just before the date, which depends on when the test runs; the end of the sentence is
// checked separately.
const QString kListQuestion = QStringLiteral("QUESTION Des modifications de la liste de courses n'ont pas \u00e9t\u00e9 enregistr\u00e9es (le ");
const QString kProductsQuestion = QStringLiteral("QUESTION Des modifications de la liste des articles n'ont pas \u00e9t\u00e9 enregistr\u00e9es (le ");
const QStringList kWrittenLines{QStringLiteral("LINE Pommes 3"), QStringLiteral("LINE Poires 1")};

// Keeps the order of output. A prefix such as "UNWRITTEN" also matches the bare word, printed when
// no table has unwritten changes.
QStringList linesOf(const ProgramRun& run, const QString& prefix)
{
    QStringList out;
    for (const QString& line : run.lines)
        if (line.startsWith(prefix))
            out << line;
    return out;
}

} // namespace

TEST_F(RecoveryProcess, AfterAKillEachKindOfChangeIsOfferedBackAndYesOrNoGiveTheirTables)
{
    struct Case {
        const char* action;
        QString question;
        QStringList linesAfterYes;
        QString unwrittenAfterYes;
    };
    // The lines expected after "oui" start from Pommes 3 and Poires 1: posting a quantity turns
    // the 3 into 8, deleting removes Pommes. The added line is not listed, as only its presence is
    // counted.
    const Case cases[] = {
        {"line-added", kListQuestion, kWrittenLines, QStringLiteral("UNWRITTEN list")},
        {"quantity-posted", kListQuestion, {QStringLiteral("LINE Pommes 8"), QStringLiteral("LINE Poires 1")}, QStringLiteral("UNWRITTEN list")},
        {"line-deleted", kListQuestion, {QStringLiteral("LINE Poires 1")}, QStringLiteral("UNWRITTEN list")},
        {"list-emptied", kListQuestion, {}, QStringLiteral("UNWRITTEN list")},
        {"product-changed", kProductsQuestion, kWrittenLines, QStringLiteral("UNWRITTEN products")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Read once per action, before both answers, so the comparisons below cover all the runs
        // in between.
        const QByteArray courses = file("Courses.xml"), produits = file("Produits.xml");
        for (const char* answer : {"oui", "non"}) {
            SCOPED_TRACE(answer);
            // The trash is never emptied here, so only the difference counts. For the first
            // action, the "oui" pass goes from 0 to 0 and its later "non" makes it 1; the "non"
            // pass then goes from 1 to 2.
            const int trashedBefore = trashedFiles();
            changeThenKill(c.action);
            const ProgramRun run = reportAfter(answer, program());
            EXPECT_EQ(run.exitCode, 0);
            const QStringList questions = linesOf(run, QStringLiteral("QUESTION"));
            ASSERT_EQ(questions.size(), 1) << run.lines.join(u'\n').toStdString();
            EXPECT_TRUE(questions[0].startsWith(c.question)) << questions[0].toStdString();
            EXPECT_TRUE(questions[0].endsWith(QStringLiteral("). Les r\u00e9cup\u00e9rer ?"))) << questions[0].toStdString();
            EXPECT_TRUE(linesOf(run, QStringLiteral("ERROR")).isEmpty());
            const bool yes = std::string(answer) == "oui";
            QStringList lines = linesOf(run, QStringLiteral("LINE "));
            if (std::string(c.action) == "line-added") {
                // The product the main window had selected, after the two written lines.
                ASSERT_EQ(lines.size(), yes ? 3 : 2);
                // The cut must come before the sort, while the added line is still last;
                // afterwards its name could land among the first two.
                lines = lines.mid(0, 2);
            }
            // A changed line comes back after the others, as from a written file.
            QStringList expectedLines = yes ? c.linesAfterYes : kWrittenLines;
            lines.sort();
            expectedLines.sort();
            EXPECT_EQ(lines.join(u'|').toStdString(), expectedLines.join(u'|').toStdString());
            EXPECT_EQ(linesOf(run, QStringLiteral("UNWRITTEN")), QStringList{yes ? c.unwrittenAfterYes : QStringLiteral("UNWRITTEN")});
            if (std::string(c.action) == "product-changed") {
                // value(0) gives an empty string when no product line was printed, so a missing
                // line fails the "oui" case instead of reading out of range.
                EXPECT_EQ(linesOf(run, QStringLiteral("PRODUCT")).value(0).endsWith(QStringLiteral(" 9,99")), yes);
            }
            // Nothing written by either answer; "non" puts the copy in the trash.
            EXPECT_EQ(file("Courses.xml"), courses);
            EXPECT_EQ(file("Produits.xml"), produits);
            EXPECT_EQ(trashedFiles(), trashedBefore + (yes ? 0 : 1));
            // "oui" keeps the copy until a write: the next start asks again, and "non" ends it.
            if (yes) {
                EXPECT_EQ(linesOf(reportAfter("non", program()), QStringLiteral("QUESTION")).size(), 1);
            }
            EXPECT_TRUE(linesOf(reportAfter("non", program()), QStringLiteral("QUESTION")).isEmpty());
        }
    }
}

TEST_F(RecoveryProcess, EachEndingSignalKeepsTheQuantityBeingTypedAndEndsAtOnceWithStatusZero)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        QProcess process;
        startScript(process, program(), "non", "quantity-typed");
        QString out;
        while (!out.contains(QStringLiteral("READY")) && process.waitForReadyRead(20000))
            out += QString::fromUtf8(process.readAllStandardOutput());
        ASSERT_TRUE(out.contains(QStringLiteral("READY")));
        // Well within the copy's second: only the signal can have kept the quantity.
        ASSERT_EQ(::kill(pid_t(process.processId()), signal), 0);
        ASSERT_TRUE(process.waitForFinished(1000));
        // QProcess reports a death by signal as CrashExit. A normal exit with status 0 shows that
        // the program handled the signal and ended by itself.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_FALSE(QString::fromUtf8(process.readAllStandardOutput()).contains(QStringLiteral("QUESTION")));

        const ProgramRun run = reportAfter("oui", program());
        EXPECT_EQ(linesOf(run, QStringLiteral("QUESTION")).size(), 1);
        // Poires went from 1 to 7 and was already last, so the order holds and no sort is needed.
        EXPECT_EQ(linesOf(run, QStringLiteral("LINE ")), (QStringList{QStringLiteral("LINE Pommes 3"), QStringLiteral("LINE Poires 7")}));
        // "non" puts the copy in the trash, ready for the next signal.
        reportAfter("non", program());
    }
}

TEST_F(RecoveryProcess, AQuantityTypedAndNotPostedSurvivesAKillEnterPressedOrNot)
{
    for (const char* action : {"quantity-typed", "quantity-entered"}) {
        SCOPED_TRACE(action);
        changeThenKill(action);
        const ProgramRun run = reportAfter("oui", program());
        EXPECT_EQ(linesOf(run, QStringLiteral("QUESTION")).size(), 1);
        EXPECT_EQ(linesOf(run, QStringLiteral("LINE ")), (QStringList{QStringLiteral("LINE Pommes 3"), QStringLiteral("LINE Poires 7")}));
        EXPECT_TRUE(linesOf(run, QStringLiteral("ERROR")).isEmpty());
        // Declines the copy so that the second action starts again from the written quantities.
        reportAfter("non", program());
    }
}

TEST_F(RecoveryProcess, ACopyOfAnotherDataFolderIsNotOffered)
{
    // A deletion makes a wrong offer visible: "oui" would accept it, and Pommes would be missing
    // from the other folder's list. Both folders use the same state folder, so the copy is within
    // reach of the second program.
    changeThenKill("line-deleted");
    const QString other = root.path() + QStringLiteral("/other");
    makeProgramFolder(other);
    const ProgramRun run = reportAfter("oui", other);
    EXPECT_TRUE(linesOf(run, QStringLiteral("QUESTION")).isEmpty());
    EXPECT_EQ(linesOf(run, QStringLiteral("LINE ")), kWrittenLines);
    // Still there for its own folder.
    EXPECT_EQ(linesOf(reportAfter("non", program()), QStringLiteral("QUESTION")).size(), 1);
}

TEST_F(RecoveryProcess, ChangesDeclinedAtTheQuitQuestionAreNotOfferedAgainButKeptInTheTrash)
{
    QProcess process;
    startScript(process, program(), "non", "closed-after-change");
    // This action closes the program itself, so there is no READY to wait for. The "non" given at
    // the start answers the quit question, as a fresh root has no copy to ask about.
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardOutput())
                    .contains(QStringLiteral("QUESTION Enregistrer les modifications de la liste de courses ?")));
    EXPECT_EQ(trashedFiles(), 1);
    // Answering "oui" makes the check strict: a copy that had survived would be taken back and
    // change the lines.
    const ProgramRun run = reportAfter("oui", program());
    EXPECT_TRUE(linesOf(run, QStringLiteral("QUESTION")).isEmpty());
    EXPECT_EQ(linesOf(run, QStringLiteral("LINE ")), kWrittenLines);
}
