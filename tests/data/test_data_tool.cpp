// The data-file tool, run as users run it: its outputs, exit codes and errors.
#include "PacketTestUtil.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace filbrac::test;
namespace fs = std::filesystem;

namespace {

// Starts the data tool as a separate process for each call and checks its exit code, its two
// output streams and the files it leaves. A call goes through run(), which sends both streams to
// files in the fixture's temporary folder, waits for the process, then copies the text into a
// ToolRun. Across the tests, exit code 0 means success, 1 a failed operation whose message ends
// standard error, and 2 a wrong command line. The temporary folder also holds the tool's input and
// output files, so a test that counts its entries must allow for the two captures.
struct ToolRun {
    // Stays -1 when the process could not be started or was ended by a signal. An exit status lies
    // between 0 and 255, so -1 never equals an expected code.
    int exitCode = -1;
    std::string out;
    std::string err;
    // The last line written to standard error, without its line break.
    std::string lastErrorLine() const
    {
        std::string e = err;
        // All trailing line breaks go first. With "a\nb\n" the search below would otherwise find
        // the final break and return an empty string instead of "b".
        while (!e.empty() && e.back() == '\n')
            e.pop_back();
        const std::size_t nl = e.rfind('\n');
        return nl == std::string::npos ? e : e.substr(nl + 1);
    }
};

class DataTool : public ::testing::Test {
protected:
    // Runs the tool with these arguments, as they are: no shell reads them.
    ToolRun run(const std::vector<std::string>& arguments, const std::string& locale = "C.UTF-8") const
    {
        // With files the parent can wait first and read afterwards. With pipes, a tool that filled
        // one while the parent was waiting would block, and both would hang.
        const std::string outPath = tmp / "out.txt";
        const std::string errPath = tmp / "err.txt";
        std::vector<std::string> argv{FILBRAC_DATA_TOOL};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> argvPointers;
        // The loop variable must be a reference: the pointers lead into the strings held by argv,
        // and a copy would be gone at the end of each turn. For the same reason argv must not
        // change from here until the process is started.
        for (std::string& a : argv)
            argvPointers.push_back(a.data());
        // posix_spawn finds the end of the argument list, and of the environment below, by a null
        // pointer.
        argvPointers.push_back(nullptr);
        // LC_ALL overrides LANG and the other LC_ variables, so this one entry fixes the tool's
        // locale whatever the environment of the person running the tests.
        std::vector<std::string> env{"LC_ALL=" + locale};
        // The inherited LC_ALL is left out, since with two entries of the same name it would be
        // unclear which one the tool obeys. "LC_ALL=" is 7 characters long, and substr accepts
        // entries shorter than that.
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).substr(0, 7) != "LC_ALL=")
                env.emplace_back(*e);
        std::vector<char*> envPointers;
        for (std::string& e : env)
            envPointers.push_back(e.data());
        envPointers.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // O_TRUNC matters because a test may run the tool several times: a short output would
        // otherwise keep the tail of a longer one before it.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        // posix_spawn takes a path and does not search PATH. It returns the error number instead
        // of setting errno, which is why the message below is made from the returned value.
        const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, argvPointers.data(), envPointers.data());
        posix_spawn_file_actions_destroy(&actions);
        ToolRun r;
        if (spawned != 0) {
            // ADD_FAILURE records the failure and lets the function go on to return a value. The
            // fatal FAIL() can only be used in a function returning void.
            ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawned);
            return r;
        }
        int status = 0;
        // A signal may interrupt the wait before the process has ended, in which case it is simply
        // started again.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // WEXITSTATUS has a meaning only after a normal exit, so a tool that crashed is reported
        // as -1.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readBytes(outPath);
        r.err = readBytes(errPath);
        return r;
    }
    // The same with the arguments in one line, split at blanks (none of them holds one).
    ToolRun run(const std::string& arguments, const std::string& locale = "C.UTF-8") const
    {
        // Reading with >> skips runs of blanks and gives no empty words, so "" runs the tool with
        // no argument at all. An argument that holds a blank has to go through the vector
        // overload.
        std::vector<std::string> split;
        std::istringstream words(arguments);
        for (std::string word; words >> word;)
            split.push_back(word);
        return run(split, locale);
    }
    std::string fixturePath(const std::string& name) const { return std::string(FILBRAC_TEST_DATA) + "/" + name; }
    // A products file with rows out of category order and a null price.
    std::string productsFile() const
    {
        const std::string path = tmp / "produits.xml";
        // The text is in the single-byte code page, \xE9 being the é of "Légumes", while the tool
        // prints UTF-8. The last row has an empty Produits but no Prix attribute at all, which
        // gives an empty string and a null side by side.
        writeBytes(path, std::string(kDeclaration)
                             + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                               "<FIELD attrname=\"Categories\" fieldtype=\"string\" WIDTH=\"30\"/>"
                               "<FIELD attrname=\"Produits\" fieldtype=\"string\" WIDTH=\"50\"/>"
                               "<FIELD attrname=\"Prix\" fieldtype=\"r8\" SUBTYPE=\"Money\"/></FIELDS><PARAMS/></METADATA>"
                               "<ROWDATA><ROW Categories=\"L\xE9gumes\" Produits=\"Ail\" Prix=\"1.25\"/>"
                               "<ROW Categories=\"Fruits\" Produits=\"Pommes\" Prix=\"2.5\"/>"
                               "<ROW Categories=\"Fruits\" Produits=\"\"/></ROWDATA></DATAPACKET>");
        return path;
    }

    TempFolder tmp;
};

} // namespace

TEST_F(DataTool, PathsReachTheToolAsTheyAre)
{
    // A blank, quotes and shell characters: a shell would split or run them.
    const std::string folder = tmp / "mes donn\u00e9es; $(touch ran) 'x' \"y\" *";
    fs::create_directory(folder);
    const std::string in = folder + "/Cat\u00e9gories & co.xml";
    const std::string out = folder + "/copie `touch ran`.xml";
    fs::copy_file(fixturePath("categories_history.xml"), in);
    // The braces select the vector overload. The one-line form would split these paths at their
    // blanks.
    const ToolRun r = run({"resave", "tcategories", in, out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readBytes(out), readBytes(in));
    // The tool inherits this process's working directory, so a shell run in between would leave
    // "ran" here, or in the folder checked next if it had moved there.
    EXPECT_FALSE(fs::exists("ran"));
    EXPECT_FALSE(fs::exists(folder + "/ran"));
}

TEST_F(DataTool, ResaveGivesTheSameBytesInXmlAndRoundTripsThroughBinary)
{
    for (const char* table : {"tcategories", "tproduits", "tcourses"}) {
        const std::string in = fixturePath(std::string(table) == "tcategories" ? "categories_history.xml"
                                           : std::string(table) == "tproduits" ? "produits.xml"
                                                                               : "courses_history.xml");
        SCOPED_TRACE(table);
        // The upper-case extension must still select the XML form, as the comparison of bytes
        // shows.
        const std::string out = tmp / "out.XML";
        EXPECT_EQ(run(std::string("resave ") + table + " " + in + " " + out).exitCode, 0);
        EXPECT_EQ(readBytes(out), readBytes(in));
        EXPECT_EQ(run(std::string("resave ") + table + " " + in + " " + (tmp / "out.bin")).exitCode, 0);
        // Comparing the first bytes shows that the .bin name selected the binary form. Without
        // this, the way back below could pass with a file that was XML all along.
        EXPECT_EQ(readBytes(tmp / "out.bin").substr(0, 4), "\x96\x19\xE0\xBD");
        EXPECT_EQ(run(std::string("resave ") + table + " " + (tmp / "out.bin") + " " + (tmp / "back.xml")).exitCode, 0);
        EXPECT_EQ(readBytes(tmp / "back.xml"), readBytes(in));
    }
}

TEST_F(DataTool, DumpPrintsVisibleRowsInViewOrder)
{
    const ToolRun products = run("dump tproduits " + productsFile());
    EXPECT_EQ(products.exitCode, 0);
    // The Fruits rows come before Légumes although the file has them after it, and they keep their
    // file order between themselves. A null prints as \N and an empty string as nothing, so the
    // last two cells of the second line differ.
    EXPECT_EQ(products.out, "Fruits\tPommes\t2.5\nFruits\t\t\\N\nL\u00e9gumes\tAil\t1.25\n");
    const ToolRun list = run("dump tcourses " + fixturePath("courses_history.xml"));
    EXPECT_EQ(list.out, "Fruits\tPommes\t2.5\t3\n");
    // There is no header line, so a list without rows prints nothing at all.
    EXPECT_EQ(run("dump tcourses " + fixturePath("courses_empty.xml")).out, "");
}

// Also what a terminal would obey, which a data file may hold (a title
// change, a clear screen, a C1 control): every control character prints by
// its code.
TEST_F(DataTool, DumpEscapesWhatWouldBreakItsLinesOrLookLikeANull)
{
    const std::string path = tmp / "produits.xml";
    // Some control characters come as character references and others as raw bytes, 0x01 and 0x7f
    // among them. XML 1.0 does not allow 0x01 in either form, yet the tool has to read it.
    writeBytes(path, std::string(kDeclaration)
                         + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                           "<FIELD attrname=\"Categories\" fieldtype=\"string\" WIDTH=\"30\"/>"
                           "<FIELD attrname=\"Produits\" fieldtype=\"string\" WIDTH=\"50\"/>"
                           "<FIELD attrname=\"Prix\" fieldtype=\"r8\" SUBTYPE=\"Money\"/></FIELDS><PARAMS/></METADATA>"
                           "<ROWDATA><ROW Categories=\"a&#9;b\" Produits=\"c&#10;d&#13;e\" Prix=\"1\"/>"
                           "<ROW Categories=\"\\N\" Produits=\"C:\\Temp\\\"/>"
                           "<ROW Categories=\"zz\" Produits=\"&#x1b;]0;x&#7;\"/><ROW Categories=\"zz\" Produits=\"&#27;[2J\x01\x7f\"/>"
                           "<ROW Categories=\"zz\" Produits=\"\x81\"/></ROWDATA></DATAPACKET>");
    EXPECT_EQ(run("dump tproduits " + path).out, "\\\\N\tC:\\\\Temp\\\\\t\\N\na\\tb\tc\\nd\\re\t1\n"
                                                 "zz\t\\x1b]0;x\\x07\t\\N\nzz\t\\x1b[2J\\x01\\x7f\t\\N\nzz\t\\u0081\t\\N\n");
}

TEST_F(DataTool, NumbersFollowTheUsersLocale)
{
    // setlocale returns null for a locale the system does not have, which makes it a test for
    // presence. The tool gets its own locale through LC_ALL, so this process goes back to "C" at
    // once and later tests are not affected.
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "fr_FR.UTF-8 is not installed";
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(run("dump tproduits " + productsFile(), "fr_FR.UTF-8").out,
              "Fruits\tPommes\t2,5\nFruits\t\t\\N\nL\u00e9gumes\tAil\t1,25\n");
}

TEST_F(DataTool, ErrorsEndStandardErrorAndWriteNothing)
{
    struct Case {
        std::string arguments;
        std::string message;
    };
    const std::string out = tmp / "out.xml";
    // Opening a pipe that has no writer normally blocks, and /dev/zero in the table below never
    // ends. Both must be refused at once, or the test would hang instead of failing.
    ASSERT_EQ(::mkfifo((tmp / "pipe.xml").c_str(), 0600), 0);
    // The cases cover a missing source, contents of the wrong kind, a field the table needs and
    // the file lacks, sources that are not regular files, and a target folder that does not exist.
    const Case cases[] = {
        {"resave tcategories " + (tmp / "absent.xml") + " " + out,
         "Impossible d'ouvrir le fichier \"" + (tmp / "absent.xml") + "\". Le fichier sp\u00e9cifi\u00e9 est introuvable"},
        {"resave tcategories " + fixturePath("hello.xml") + " " + out, "Mismatch in datapacket."},
        {"resave tcategories " + fixturePath("invalid_field_type.xml") + " " + out, "Invalid field type."},
        {"resave tproduits " + fixturePath("categories.xml") + " " + out, "tproduits: Champ 'Produits' non trouv\u00e9"},
        {"dump tcourses " + fixturePath("produits.xml"), "tcourses: Champ 'Qte' non trouv\u00e9"},
        {"dump tcategories /dev/zero", "Impossible d'ouvrir le fichier \"/dev/zero\". Acc\u00e8s refus\u00e9"},
        {"resave tcategories " + (tmp / "pipe.xml") + " " + out,
         "Impossible d'ouvrir le fichier \"" + (tmp / "pipe.xml") + "\". Acc\u00e8s refus\u00e9"},
        {"resave tcategories " + fixturePath("categories.xml") + " " + (tmp / "Nowhere/out.xml"),
         "Impossible de cr\u00e9er le fichier \"" + (tmp / "Nowhere/out.xml") + "\". Le chemin d'acc\u00e8s sp\u00e9cifi\u00e9 est introuvable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The target is written again for each case, so any overwriting shows and no case depends
        // on the one before.
        writeBytes(out, "old");
        const ToolRun r = run(c.arguments);
        EXPECT_EQ(r.exitCode, 1);
        // Only the last line is compared, so the tool may write other lines before the message.
        EXPECT_EQ(r.lastErrorLine(), c.message);
        EXPECT_EQ(readBytes(out), "old");
    }
}

TEST_F(DataTool, AnyOtherUseGivesTheUsage)
{
    // These are missing and surplus arguments, unknown tables and unknown commands. "--help" is
    // treated like the others: exit code 2, with the usage on standard error and nothing on
    // standard output.
    for (const char* arguments : {"", "dump", "dump tcategories", "resave tcategories a", "dump tlivres x",
                                  "resave tcategories a b c", "list tcategories x", "--help", "export-csv tcategories a",
                                  "import-csv tcategories a.csv", "import-csv tlivres a.csv b.xml",
                                  "export-csv tcategories a b c"}) {
        SCOPED_TRACE(arguments);
        const ToolRun r = run(arguments);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("usage: filbrac-data"), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(DataTool, ExportCsvWritesTheVisibleRowsInTheTablesOrder)
{
    const std::string out = tmp / "out.csv";
    // The old content must be replaced, not added to. The second export below is shorter than the
    // first and goes to the same path, so a tail left behind would show as well.
    writeBytes(out, "old");
    EXPECT_EQ(run("export-csv tproduits " + productsFile() + " " + out).exitCode, 0);
    // Decimal commas whatever the user's locale; the empty name quoted, the null price empty.
    EXPECT_EQ(readBytes(out), "\xEF\xBB\xBF"
                              "Categories;Produits;Prix\r\nFruits;Pommes;2,5\r\nFruits;\"\";\r\nL\u00e9gumes;Ail;1,25\r\n");
    EXPECT_EQ(run("export-csv tcategories " + fixturePath("categories_history.xml") + " " + out).exitCode, 0);
    EXPECT_EQ(readBytes(out), "\xEF\xBB\xBF"
                              "Categories\r\nAgrumes\r\n");
}

TEST_F(DataTool, ImportCsvPostsEachRowIntoTheDataFile)
{
    const std::string csv = tmp / "in.csv";
    // Into a file with history: the row joins it as any new row does.
    const std::string categories = tmp / "Categories.xml";
    // The import changes its data file in place, so it works on a copy and the shared fixture
    // stays as it is.
    writeBytes(categories, readBytes(fixturePath("categories_history.xml")));
    writeBytes(csv, "\xEF\xBB\xBF"
                    "Categories\r\nL\u00e9gumes\r\n");
    EXPECT_EQ(run("import-csv tcategories " + csv + " " + categories).exitCode, 0);
    // The file still holds the Fruits and Légumes rows that a dump does not show, and the hidden
    // Légumes does not prevent a new one. The new row comes last, as the fourth, and the change
    // log gains the closing "4 0 4" for it.
    EXPECT_EQ(readBytes(categories),
              std::string(kDeclaration)
                  + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"Categories\" fieldtype=\"string\" "
                    "WIDTH=\"30\"/></FIELDS><PARAMS CHANGE_LOG=\"1 0 4 2 0 4 3 1 8 2 0 2 4 0 4\"/></METADATA><ROWDATA>"
                    "<ROW RowState=\"5\" Categories=\"Fruits\"/><ROW RowState=\"6\" Categories=\"L\xE9gumes\"/>"
                    "<ROW RowState=\"12\" Categories=\"Agrumes\"/><ROW RowState=\"4\" Categories=\"L\xE9gumes\"/>"
                    "</ROWDATA></DATAPACKET>");

    // Into a missing file: created with the table's fields; the rows take the table's order.
    const std::string products = tmp / "Produits.xml";
    // This CSV has no byte order mark, ends its lines with a bare line feed, puts its columns in
    // another order than the table and uses both "1,25" and "2.5". All of it must be accepted.
    writeBytes(csv, "Produits;Categories;Prix\nAil;L\u00e9gumes;1,25\nPommes;Fruits;2.5\n");
    EXPECT_EQ(run("import-csv tproduits " + csv + " " + products).exitCode, 0);
    // The fields follow the table, but the rows are stored in the order of the CSV. Only the dump
    // below sorts them, putting Fruits before Légumes.
    EXPECT_EQ(readBytes(products),
              std::string(kDeclaration)
                  + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                    "<FIELD attrname=\"Categories\" fieldtype=\"string\" WIDTH=\"30\"/>"
                    "<FIELD attrname=\"Produits\" fieldtype=\"string\" WIDTH=\"50\"/>"
                    "<FIELD attrname=\"Prix\" fieldtype=\"r8\" SUBTYPE=\"Money\"/></FIELDS>"
                    "<PARAMS CHANGE_LOG=\"1 0 4 2 0 4\"/></METADATA><ROWDATA>"
                    "<ROW RowState=\"4\" Categories=\"L\xE9gumes\" Produits=\"Ail\" Prix=\"1.25\"/>"
                    "<ROW RowState=\"4\" Categories=\"Fruits\" Produits=\"Pommes\" Prix=\"2.5\"/></ROWDATA></DATAPACKET>");
    EXPECT_EQ(run("dump tproduits " + products).out, "Fruits\tPommes\t2.5\nL\u00e9gumes\tAil\t1.25\n");

    // A character the code page lacks is stored as "?", and said.
    writeBytes(csv, "Categories\r\nTh\u00e9 \u2603\r\n");
    const ToolRun replaced = run("import-csv tcategories " + csv + " " + categories);
    EXPECT_EQ(replaced.exitCode, 0);
    // The column counts cells and not characters: the snowman is the fifth character of its line
    // but stands in cell 1. Comparing the whole of standard error also shows that nothing else was
    // written there, and the é, which the code page has, gives no warning.
    EXPECT_EQ(replaced.err, "\"" + csv + "\", ligne 2, colonne 1 : caract\u00e8re absent de la page de code Windows-1252, "
                                          "remplac\u00e9 par \u00ab ? \u00bb\n");
    // Légumes comes from the first import in this test, so a second import adds to the rows
    // already there.
    EXPECT_EQ(run("dump tcategories " + categories).out, "Agrumes\nL\u00e9gumes\nTh\u00e9 ?\n");
}

TEST_F(DataTool, AFailedImportWritesNothing)
{
    struct Case {
        const char* what;
        std::string csv;      // "" for no CSV file
        std::string dataFile; // bytes of the data file; "" for none
        std::string target;   // the data file's path
        std::string message;
    };
    const std::string csv = tmp / "in.csv";
    const std::string data = tmp / "Courses.xml";
    const std::string good = "Produits;Qte\r\nLait;2\r\n";
    const std::string history = readBytes(fixturePath("courses_history.xml"));
    const Case cases[] = {
        {"a bad cell after good rows", good + "Sel;1,5 kg\r\n", history, data,
         "\"" + csv + "\", ligne 3, colonne 2 : '1,5 kg' n'est pas une valeur enti\u00e8re en virgule flottante correcte "
                      "pour le champ 'Qte'"},
        {"a bad header, no data file yet", "Produit\r\nLait\r\n", "", data,
         "\"" + csv + "\", ligne 1, colonne 1 : 'Produit' n'est pas un champ de la table tcourses (Categories, "
                      "Produits, Prix, Qte)"},
        {"no CSV file", "", history, data,
         "Impossible d'ouvrir le fichier \"" + csv + "\". Le fichier sp\u00e9cifi\u00e9 est introuvable"},
        {"a data file that is not a packet", good, "hello", data, "Mismatch in datapacket."},
        {"no folder for the data file", good, "", tmp / "Nowhere/Courses.xml",
         "Impossible de cr\u00e9er le fichier \"" + (tmp / "Nowhere/Courses.xml")
             + "\". Le chemin d'acc\u00e8s sp\u00e9cifi\u00e9 est introuvable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without the files of the previous one. fs::remove only returns false
        // when there is nothing to remove, so the first turn needs no special treatment.
        fs::remove(csv);
        fs::remove(data);
        if (!c.csv.empty())
            writeBytes(csv, c.csv);
        if (!c.dataFile.empty())
            writeBytes(data, c.dataFile);
        const ToolRun r = run("import-csv tcourses " + csv + " " + c.target);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.lastErrorLine(), c.message);
        // A failed import must not create a data file that was not there, nor remove one that was.
        EXPECT_EQ(fs::exists(data), !c.dataFile.empty());
        if (!c.dataFile.empty()) {
            EXPECT_EQ(readBytes(data), c.dataFile);
        }
        // Nothing left beside it either: no temporary file.
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(tmp.path()))
            ++entries;
        // For the bad cell this makes 2 + 1 + 1 = 4 entries. For the missing folder it makes 2 + 1
        // + 0 = 3, which also shows that the tool did not create "Nowhere" itself.
        EXPECT_EQ(entries, 2u + (c.csv.empty() ? 0u : 1u) + (c.dataFile.empty() ? 0u : 1u)); // + out.txt, err.txt
    }
}
