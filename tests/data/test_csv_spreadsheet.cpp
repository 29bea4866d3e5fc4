// An exported list through a real spreadsheet: LibreOffice Calc reads the
// data-file tool's CSV, saves it as .ods and writes it back as CSV, as a
// French user's Calc would; importing that gives the same rows.
#include "PacketTestUtil.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

using namespace filbrac::test;
namespace fs = std::filesystem;

namespace {

std::string onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return {};
}

class CsvSpreadsheet : public ::testing::Test {
protected:
    // Runs a shell command in the test's folder; its output goes to log.txt.
    int run(const std::string& command) const
    {
        const std::string line = "cd '" + tmp.path() + "' && { " + command + "; } >>log.txt 2>&1";
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string tool(const std::string& arguments) const { return std::string(FILBRAC_DATA_TOOL) + " " + arguments; }
    // Calc with a profile of its own in the test's folder, set to French
    // whatever the machine's locale, so numbers go out with a decimal comma.
    std::string calc(const std::string& arguments) const
    {
        return "HOME='" + tmp.path() + "' LC_ALL=C.UTF-8 SAL_USE_VCLPLUGIN=svp timeout 240 " + m_soffice
               + " -env:UserInstallation=file://" + tmp.path() + "/profile --headless --norestore " + arguments;
    }
    void SetUp() override
    {
        m_soffice = onPath("soffice");
        if (m_soffice.empty())
            GTEST_SKIP() << "soffice is not installed (Debian package libreoffice-calc-nogui, which scripts/install-deps.sh installs)";
        fs::create_directories(tmp / "profile/user");
        writeBytes(tmp / "profile/user/registrymodifications.xcu",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                   "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                   "<item oor:path=\"/org.openoffice.Setup/L10N\"><prop oor:name=\"ooSetupSystemLocale\" "
                   "oor:op=\"fuse\"><value>fr-FR</value></prop></item>\n"
                   "</oor:items>\n");
    }

    TempFolder tmp;
    std::string m_soffice;
};

} // namespace

TEST_F(CsvSpreadsheet, RowsComeBackThroughLibreOfficeCalc)
{
    // Quoting, a line break, accents and the euro sign, nulls, negative and
    // fractional numbers; the é and € are Windows-1252 bytes.
    writeBytes(tmp / "Courses.xml",
               std::string(kDeclaration)
                   + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                     "<FIELD attrname=\"Categories\" fieldtype=\"string\" WIDTH=\"30\"/>"
                     "<FIELD attrname=\"Produits\" fieldtype=\"string\" WIDTH=\"50\"/>"
                     "<FIELD attrname=\"Prix\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
                     "<FIELD attrname=\"Qte\" fieldtype=\"r8\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
                     "<ROW Categories=\"Fruits\" Produits=\"Poire; &quot;Williams&quot;\" Prix=\"2.5\" Qte=\"3\"/>"
                     "<ROW Categories=\"L\xE9gumes\" Produits=\"Ail&#010;rose\" Prix=\"0.35\"/>"
                     "<ROW Produits=\"Caf\xE9 moulu \x80\" Prix=\"1234.56\" Qte=\"0.5\"/>"
                     "<ROW Categories=\"Remises\" Produits=\"Bon d'achat\" Prix=\"-4.2\" Qte=\"12\"/>"
                     "</ROWDATA></DATAPACKET>");
    ASSERT_EQ(run(tool("export-csv tcourses Courses.xml liste.csv")), 0);

    // Texts read as texts, numbers as numbers in French.
    ASSERT_EQ(run(calc("--convert-to ods --infilter=CSV:59,34,76,1,1/2/2/2/3/1/4/1,1036 --outdir ods liste.csv")), 0)
        << readBytes(tmp / "log.txt");
    ASSERT_TRUE(fs::exists(tmp / "ods/liste.ods")) << readBytes(tmp / "log.txt");
    ASSERT_EQ(run(calc("--convert-to 'csv:Text - txt - csv (StarCalc):59,34,76,1,,1036' --outdir calc ods/liste.ods")), 0)
        << readBytes(tmp / "log.txt");
    const std::string fromCalc = readBytes(tmp / "calc/liste.csv");
    ASSERT_FALSE(fromCalc.empty()) << readBytes(tmp / "log.txt");
    // Calc's own writing: its numbers with decimal commas, at least the price.
    EXPECT_NE(fromCalc.find("1234,56"), std::string::npos) << fromCalc;

    ASSERT_EQ(run(tool("import-csv tcourses calc/liste.csv Retour.xml")), 0) << readBytes(tmp / "log.txt");
    ASSERT_EQ(run(tool("dump tcourses Courses.xml >avant.txt")), 0);
    ASSERT_EQ(run(tool("dump tcourses Retour.xml >apres.txt")), 0);
    EXPECT_EQ(readBytes(tmp / "apres.txt"), readBytes(tmp / "avant.txt"));
    ASSERT_EQ(run(tool("export-csv tcourses Retour.xml retour.csv")), 0);
    EXPECT_EQ(readBytes(tmp / "retour.csv"), readBytes(tmp / "liste.csv"));
}

TEST_F(CsvSpreadsheet, FormulaLikeTextsStayTextsInCalcAndComeBack)
{
    // Opened as a user opens it: every column in the standard format, where
    // Calc runs what looks like a formula. The texts are those OWASP lists,
    // one that already starts with apostrophes, and a negative price.
    writeBytes(tmp / "Produits.xml",
               std::string(kDeclaration)
                   + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                     "<FIELD attrname=\"Categories\" fieldtype=\"string\" WIDTH=\"30\"/>"
                     "<FIELD attrname=\"Produits\" fieldtype=\"string\" WIDTH=\"50\"/>"
                     "<FIELD attrname=\"Prix\" fieldtype=\"r8\" SUBTYPE=\"Money\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
                     "<ROW Categories=\"=1+1\" Produits=\"=HYPERLINK(&quot;http://exemple.fr&quot;;&quot;y&quot;)\" Prix=\"-1.5\"/>"
                     "<ROW Categories=\"+33 6 12\" Produits=\"-2\" Prix=\"2\"/>"
                     "<ROW Categories=\"@SOMME(A1)\" Produits=\"&apos;&apos;=d\xE9j\xE0\" Prix=\"-0.25\"/>"
                     "<ROW Categories=\"&apos;simple\" Produits=\"-10 % lessive\"/>"
                     "</ROWDATA></DATAPACKET>");
    ASSERT_EQ(run(tool("export-csv tproduits Produits.xml produits.csv")), 0);

    ASSERT_EQ(run(calc("--convert-to fods --infilter=CSV:59,34,76,1,,1036 --outdir fods produits.csv")), 0)
        << readBytes(tmp / "log.txt");
    const std::string sheet = readBytes(tmp / "fods/produits.fods");
    ASSERT_FALSE(sheet.empty()) << readBytes(tmp / "log.txt");
    EXPECT_EQ(sheet.find("table:formula"), std::string::npos) << "Calc ran a formula";
    EXPECT_EQ(sheet.find("xlink:href"), std::string::npos) << "Calc made a link";
    EXPECT_NE(sheet.find("office:value-type=\"float\" office:value=\"-1.5\""), std::string::npos)
        << "the price is no longer a number";
    ASSERT_EQ(run(calc("--convert-to 'csv:Text - txt - csv (StarCalc):59,34,76,1,,1036' --outdir calc fods/produits.fods")), 0)
        << readBytes(tmp / "log.txt");

    ASSERT_EQ(run(tool("import-csv tproduits calc/produits.csv Retour.xml")), 0) << readBytes(tmp / "log.txt");
    ASSERT_EQ(run(tool("dump tproduits Produits.xml >avant.txt")), 0);
    ASSERT_EQ(run(tool("dump tproduits Retour.xml >apres.txt")), 0);
    EXPECT_EQ(readBytes(tmp / "apres.txt"), readBytes(tmp / "avant.txt"));
}
