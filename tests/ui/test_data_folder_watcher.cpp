// A data folder written by another computer while the program runs: the
// watched tables take each change at once (reloaded, or merged and kept
// unwritten), write nothing, and ignore the program's own saves; the watch
// outlives the renames that saves make, through a symbolic link too.
#include "DataFolderWatcher.h"

#include "ErrorBox.h"
#include "MessageBoxes.h"

#include "PacketTestUtil.h"
#include "Udm.h"
#include "WriteJournal.h"
#include "pinned_settings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace filbrac::data;
using filbrac::ui::DataFolderWatcher;
namespace fs = std::filesystem;

namespace {

void addLine(Tdm& store, const std::string& product)
{
    store.tcourses.Append();
    store.tcoursesProduits->setAsString(product);
    store.tcoursesQte->setAsFloat(1);
    store.tcourses.Post();
}

std::vector<std::string> products(Tdm& store)
{
    std::vector<std::string> shown;
    for (store.tcourses.First(); !store.tcourses.Eof(); store.tcourses.Next())
        shown.push_back(store.tcoursesProduits->AsString());
    return shown;
}

class Watching : public ::testing::TestWithParam<bool> {
protected:
    filbrac::test::PinnedSettings settings;
    QTemporaryDir tmp;
    std::string program;   // the folder whose Data the program uses

    void SetUp() override
    {
        const std::string root = tmp.path().toStdString();
        program = root + "/program/";
        fs::create_directory(program);
        // Through a symbolic link into a synced folder, or the folder itself.
        if (GetParam()) {
            fs::create_directories(root + "/Sync/Data");
            fs::create_directory_symlink(root + "/Sync/Data", program + "Data");
        } else {
            fs::create_directory(program + "Data");
        }
        Tdm first(program);
        addLine(first, "Pain");
        first.tcourses.SaveToFile(first.dataFilePath("Courses.xml"));
        for (TClientDataSet* t : {&first.tcategories, &first.tproduits})
            t->SaveToFile(first.dataFilePath(t == &first.tcategories ? "Categories.xml" : "Produits.xml"));
    }
    std::unique_ptr<Tdm> computer()
    {
        auto store = std::make_unique<Tdm>(program);
        store->DataModuleCreate([](std::exception_ptr e) { std::rethrow_exception(e); });
        return store;
    }
};

TEST_P(Watching, TablesTakeTheOtherComputersWritesAndIgnoreTheirOwn)
{
    auto here = computer();
    auto there = computer();
    DataFolderWatcher watcher(*here);
    QSignalSpy updated(&watcher, &DataFolderWatcher::tablesUpdated);
    const std::string courses = here->dataFilePath("Courses.xml");

    // Nothing unwritten here: the list is reloaded, nothing is written.
    addLine(*there, "Lait");
    there->tcourses.SaveToFile(courses);
    ASSERT_TRUE(updated.wait(5000));
    EXPECT_EQ(products(*here), (std::vector<std::string>{"Pain", "Lait"}));
    EXPECT_FALSE(here->tcourses.HasUnwrittenChanges());

    // This program's own save is no change to take.
    updated.clear();
    addLine(*here, "Sucre");
    here->tcourses.SaveToFile(courses);
    EXPECT_FALSE(updated.wait(800));

    // A line typed here and not written stays unwritten through a merge;
    // the watch was armed again after the renames.
    addLine(*here, "Beurre");
    there->tcourses.LoadFromFile(courses);
    addLine(*there, "Oeufs");
    there->tcourses.SaveToFile(courses);
    const std::string written = filbrac::test::readBytes(courses);
    ASSERT_TRUE(updated.wait(5000));
    EXPECT_EQ(products(*here), (std::vector<std::string>{"Pain", "Lait", "Sucre", "Oeufs", "Beurre"}));
    EXPECT_TRUE(here->tcourses.HasUnwrittenChanges());
    EXPECT_EQ(filbrac::test::readBytes(courses), written);
}

// A conflict copy written on another computer is left to that computer;
// once a day old it is offered, "&Non" by default: "&Oui" adds its missing
// rows, writes them and trashes the copy, "&Non" keeps it, not offered again.
TEST_P(Watching, ConflictCopiesFromElsewhereWaitADayThenAreOffered)
{
    const std::string trashHome = tmp.path().toStdString() + "/home-data";
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(trashHome));
    auto here = computer();
    auto there = computer();
    addLine(*there, "Lait");
    const std::string copy = here->dataFolder() + "/Courses.sync-conflict-20261218-010203-ABCDEFG.xml";
    const std::string kept = here->dataFolder() + "/Courses (Marie's conflicted copy 2026-12-18).xml";
    there->tcourses.SaveToFile(copy);
    fs::copy_file(copy, kept);

    std::vector<filbrac::widgets::MessageBoxRequest> asked;
    filbrac::widgets::setMessageBoxResponder([&](const filbrac::widgets::MessageBoxRequest& r) {
        asked.push_back(r);
        return r.text.contains(QStringLiteral("Marie")) ? filbrac::widgets::MsgButton::No
                                                        : filbrac::widgets::MsgButton::Yes;
    });
    {
        DataFolderWatcher fresh(*here);
        fresh.checkNowWithCopies();
    }
    EXPECT_TRUE(asked.empty());
    for (const std::string& path : {copy, kept})
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(25));
    DataFolderWatcher watcher(*here);
    watcher.checkNowWithCopies();
    watcher.checkNowWithCopies();

    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("\u00ab Courses (Marie's conflicted copy 2026-12-18).xml \u00bb")));
    EXPECT_TRUE(asked[1].text.contains(QStringLiteral("Courses.sync-conflict-20261218-010203-ABCDEFG.xml")));
    EXPECT_TRUE(asked[1].text.contains(QStringLiteral("Ses lignes sont peut-\u00eatre d\u00e9j\u00e0 dans la liste.")));
    EXPECT_EQ(asked[1].defaultButton, filbrac::widgets::MsgButton::No);
    EXPECT_EQ(products(*here), (std::vector<std::string>{"Pain", "Lait"}));
    EXPECT_FALSE(here->tcourses.HasUnwrittenChanges());
    EXPECT_NE(filbrac::test::readBytes(here->dataFilePath("Courses.xml")).find("Produits=\"Lait\""), std::string::npos);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(trashHome + "/Trash/files/Courses.sync-conflict-20261218-010203-ABCDEFG.xml"));
    EXPECT_TRUE(fs::exists(kept));
}

// A copy holding one of this computer's own writes is taken at once, with
// no question: merged against that write's base, written, then trashed;
// with a line still unwritten here, the copy waits for the next write.
TEST_P(Watching, ACopyOfThisComputersOwnWriteIsTakenAtOnce)
{
    const std::string trashHome = tmp.path().toStdString() + "/home-data";
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(trashHome));
    auto here = computer();
    auto there = computer();
    WriteJournal journal(tmp.path().toStdString() + "/journal");
    here->tcourses.OnFileWritten = [&journal](TClientDataSet&, const TClientDataSet::FileWrite& write) {
        journal.record("Courses.xml", write.writtenHash, *write.base, 0);
    };
    const std::string courses = here->dataFilePath("Courses.xml");
    const std::string base = filbrac::test::readBytes(courses);
    addLine(*here, "Sucre");
    here->tcourses.SaveToFile(courses);
    // The sync tool kept the other computer's file and made ours the copy.
    const std::string copy = here->dataFolder() + "/Courses.sync-conflict-20261218-010203-ABCDEFG.xml";
    fs::rename(courses, copy);
    filbrac::test::writeBytes(courses, base);
    addLine(*there, "Lait");
    there->tcourses.SaveToFile(courses);

    int asked = 0;
    filbrac::widgets::setMessageBoxResponder([&](const filbrac::widgets::MessageBoxRequest&) {
        ++asked;
        return filbrac::widgets::MsgButton::No;
    });
    DataFolderWatcher watcher(*here, &journal);
    addLine(*here, "Beurre");
    watcher.checkNowWithCopies();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(products(*here), (std::vector<std::string>{"Pain", "Lait", "Beurre", "Sucre"}));
    EXPECT_TRUE(fs::exists(copy));
    here->tcourses.SaveToFile(courses);
    watcher.checkNowWithCopies();
    // Taken at the next quiet moment.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fs::exists(copy); }, 5000));
    filbrac::widgets::setMessageBoxResponder(nullptr);
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(asked, 0);
    Tdm reader(program);
    reader.tcourses.LoadFromFile(courses);
    EXPECT_EQ(products(reader), (std::vector<std::string>{"Pain", "Lait", "Beurre", "Sucre"}));
}

// Damaged conflict copies: one that cannot be read is named in French and
// set aside without a question; one holding lines that typing could not
// have made is offered, its good lines taken and the copy set aside. The
// list then saves and reads back.
TEST_P(Watching, DamagedConflictCopiesAreNamedAndSetAsideAndTheirGoodLinesTaken)
{
    const std::string head = std::string(filbrac::test::kDeclaration)
                             + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                               "<FIELD attrname=\"Categories\" fieldtype=\"string\" WIDTH=\"30\"/>"
                               "<FIELD attrname=\"Produits\" fieldtype=\"string\" WIDTH=\"50\"/>"
                               "<FIELD attrname=\"Prix\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
                               "<FIELD attrname=\"Qte\" fieldtype=\"r8\"/></FIELDS><PARAMS/></METADATA><ROWDATA>";
    const std::string tail = "<ROW Produits=\"Kiwis\" Qte=\"2\"/></ROWDATA></DATAPACKET>";
    std::string utf16 = "\xFF\xFE";
    for (const char c : head + tail)
        utf16 += std::string{c, '\0'};
    struct Case {
        const char* name;
        std::string bytes;   // empty: a symbolic link to /etc/passwd
        const char* fault;
        bool kiwisTaken;
    };
    const Case cases[] = {
        {"cut short", (head + tail).substr(0, head.size() - 10), "ce n'est pas un paquet de donn\u00e9es lisible", false},
        {"NUL bytes", head + std::string(8, '\0') + tail, "ne peut pas \u00eatre lue", false},
        {"UTF-16", utf16, "ce n'est pas un paquet de donn\u00e9es lisible", false},
        {"a link to /etc/passwd", "", "est un lien symbolique", false},
        {"a line with no number", head + "<ROW Produits=\"Poires\" Prix=\"abc\" Qte=\"1e999\"/>" + tail,
         "ligne 1 : 'INF' n'est pas une valeur enti\u00e8re en virgule flottante correcte pour le champ 'Qte'", true},
        {"control characters", head + "<ROW Produits=\"a&#x1b;]0;x&#7;\"/><ROW Produits=\"\x01\"/>" + tail,
         "ligne 1 : Le texte contient le caract\u00e8re de contr\u00f4le U+001B", true},
        {"a name of 200000 characters", head + "<ROW Produits=\"" + std::string(200000, 'n') + "\"/>" + tail,
         "texte de 200000 caract\u00e8res, plus long que les 50 du champ 'Produits'", true},
    };
    std::vector<QString> errors;
    filbrac::widgets::setErrorSink([&errors](const QString&, const QString& text) { errors.push_back(text); });
    int questions = 0;
    filbrac::widgets::setMessageBoxResponder([&questions](const filbrac::widgets::MessageBoxRequest&) {
        ++questions;
        return filbrac::widgets::MsgButton::Yes;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto here = computer();
        const std::string copy = here->dataFolder() + "/Courses.sync-conflict-20261218-010203-DAMAGED.xml";
        if (c.bytes.empty())
            fs::create_symlink("/etc/passwd", copy);
        else {
            filbrac::test::writeBytes(copy, c.bytes);
            // Written elsewhere a day ago: offered now, when its rows can be read.
            fs::last_write_time(copy, fs::file_time_type::clock::now() - std::chrono::hours(25));
        }
        errors.clear();
        questions = 0;
        DataFolderWatcher watcher(*here);
        watcher.checkNowWithCopies();

        EXPECT_EQ(questions, c.kiwisTaken ? 1 : 0);
        ASSERT_EQ(errors.size(), 1u);
        const QString path = QString::fromStdString(copy);
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("La copie en conflit \"") + path + u'"')) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QString::fromUtf8(c.fault))) << errors[0].toStdString();
        EXPECT_FALSE(errors[0].contains(QStringLiteral("Mismatch")));
        EXPECT_TRUE(errors[0].contains(QStringLiteral("mise de c\u00f4t\u00e9 sous le nom \"") + path + ".endommagee-"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(copy)));
        EXPECT_EQ(products(*here), c.kiwisTaken ? (std::vector<std::string>{"Pain", "Kiwis"}) : std::vector<std::string>{"Pain"});
        // Not offered again, and nothing that a save then refuses.
        watcher.checkNowWithCopies();
        EXPECT_EQ(questions, c.kiwisTaken ? 1 : 0);
        here->tcourses.SaveToFile(here->dataFilePath("Courses.xml"));
        EXPECT_EQ(products(*computer()), products(*here));
        for (const auto& entry : fs::directory_iterator(here->dataFolder()))
            if (entry.path().string().find(".endommagee-") != std::string::npos)
                fs::remove(entry.path());
    }
    filbrac::widgets::setMessageBoxResponder(nullptr);
    filbrac::widgets::setErrorSink(nullptr);
}

INSTANTIATE_TEST_SUITE_P(DataFolder, Watching, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "SymlinkedFolder" : "PlainFolder"; });

} // namespace
