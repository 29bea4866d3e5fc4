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

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    // The last line written to standard error, without its line break.
    std::string lastErrorLine() const
    {
        std::string e = err;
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
        const std::string outPath = tmp / "out.txt";
        const std::string errPath = tmp / "err.txt";
        std::vector<std::string> argv{FILBRAC_DATA_TOOL};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> argvPointers;
        for (std::string& a : argv)
            argvPointers.push_back(a.data());
        argvPointers.push_back(nullptr);
        std::vector<std::string> env{"LC_ALL=" + locale};
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).substr(0, 7) != "LC_ALL=")
                env.emplace_back(*e);
        std::vector<char*> envPointers;
        for (std::string& e : env)
            envPointers.push_back(e.data());
        envPointers.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, argvPointers.data(), envPointers.data());
        posix_spawn_file_actions_destroy(&actions);
        ToolRun r;
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawned);
            return r;
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readBytes(outPath);
        r.err = readBytes(errPath);
        return r;
    }
    // The same with the arguments in one line, split at blanks (none of them holds one).
    ToolRun run(const std::string& arguments, const std::string& locale = "C.UTF-8") const
    {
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
    const ToolRun r = run({"resave", "tcategories", in, out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readBytes(out), readBytes(in));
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
        const std::string out = tmp / "out.XML";
        EXPECT_EQ(run(std::string("resave ") + table + " " + in + " " + out).exitCode, 0);
        EXPECT_EQ(readBytes(out), readBytes(in));
        EXPECT_EQ(run(std::string("resave ") + table + " " + in + " " + (tmp / "out.bin")).exitCode, 0);
        EXPECT_EQ(readBytes(tmp / "out.bin").substr(0, 4), "\x96\x19\xE0\xBD");
        EXPECT_EQ(run(std::string("resave ") + table + " " + (tmp / "out.bin") + " " + (tmp / "back.xml")).exitCode, 0);
        EXPECT_EQ(readBytes(tmp / "back.xml"), readBytes(in));
    }
}

TEST_F(DataTool, DumpPrintsVisibleRowsInViewOrder)
{
    const ToolRun products = run("dump tproduits " + productsFile());
    EXPECT_EQ(products.exitCode, 0);
    EXPECT_EQ(products.out, "Fruits\tPommes\t2.5\nFruits\t\t\\N\nL\u00e9gumes\tAil\t1.25\n");
    const ToolRun list = run("dump tcourses " + fixturePath("courses_history.xml"));
    EXPECT_EQ(list.out, "Fruits\tPommes\t2.5\t3\n");
    EXPECT_EQ(run("dump tcourses " + fixturePath("courses_empty.xml")).out, "");
}

TEST_F(DataTool, NumbersFollowTheUsersLocale)
{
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
    ASSERT_EQ(::mkfifo((tmp / "pipe.xml").c_str(), 0600), 0);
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
        writeBytes(out, "old");
        const ToolRun r = run(c.arguments);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.lastErrorLine(), c.message);
        EXPECT_EQ(readBytes(out), "old");
    }
}

TEST_F(DataTool, AnyOtherUseGivesTheUsage)
{
    for (const char* arguments : {"", "dump", "dump tcategories", "resave tcategories a", "dump tlivres x",
                                  "resave tcategories a b c", "list tcategories x", "--help"}) {
        SCOPED_TRACE(arguments);
        const ToolRun r = run(arguments);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("usage: filbrac-data"), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
}
