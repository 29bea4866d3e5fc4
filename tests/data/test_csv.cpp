// Tables to and from CSV as French spreadsheets write it: quoting, texts,
// numbers and nulls both ways, and every fault of an import with its place.
#include "AnsiText.h"
#include "CsvTable.h"
#include "CsvText.h"
#include "NumberText.h"
#include "PacketIO.h"
#include "Udm.h"
#include "error_text.h"
#include "pinned_settings.h"
#include "table_inspector.h"

#include <gtest/gtest.h>

using namespace filbrac::data;
using namespace filbrac::test;

namespace {

// U+FEFF in UTF-8. The export starts with it, and at the head of an import it settles that the
// text is UTF-8.
const std::string kBom = "\xEF\xBB\xBF";

// A row's values as one line: texts as they are (UTF-8), numbers as a data
// file writes them, null as <null>, separated by " | ".
std::vector<std::string> rowsOf(TClientDataSet& table)
{
    // Walks the table with its own cursor, so the current row is lost and callers that need one
    // call First() again.
    std::vector<std::string> rows;
    for (table.First(); !table.Eof(); table.Next()) {
        std::string line;
        for (const TField* field : table.Fields()) {
            // Calculated fields are not in a CSV, so they are left out for rows before and after
            // an import to be comparable.
            if (field->Calculated())
                continue;
            if (!line.empty())
                line += " | ";
            // Numbers avoid the display text, which follows the regional settings and may round;
            // this form shows the stored value, so 1e-5 reads "1e-005".
            const Value v = field->value();
            line += isNull(v) ? "<null>" : std::holds_alternative<double>(v) ? formatPacketNumber(std::get<double>(v))
                                                                              : field->AsString();
        }
        rows.push_back(line);
    }
    return rows;
}

class Csv : public ::testing::Test {
protected:
    PinnedSettings settings; // the import and export never follow them: pinned all the same
    Tdm store{"/nowhere/"};
    // A reference into the store, so it has to be declared after it.
    TClientDataSet& list = store.tcourses;

    // Takes whole Values so that a test can pass null, which the typed setters could not express;
    // an empty text and a null must stay distinct through the CSV.
    void addLine(Value category, Value product, Value price, Value quantity)
    {
        list.Append();
        store.tcoursesCategories->setValue(std::move(category));
        store.tcoursesProduits->setValue(std::move(product));
        store.tcoursesPrix->setValue(std::move(price));
        store.tcoursesQte->setValue(std::move(quantity));
        list.Post();
    }
};

} // namespace

// The four lines cover what needs quotes (separator, quote, either line break) and what does not.
// Null is written as an empty cell and the empty text as a quoted one, which is how the two are
// told apart on reading. Numbers are written in full with a decimal comma and no exponent: 1e-5
// becomes 0,00001, and 0.1 + 0.2 keeps 17 digits so that it reads back to the very same double.
TEST_F(Csv, ExportQuotesWhatNeedsItAndReadsBackToTheSameValues)
{
    const Value null;
    addLine("Fruits", "Poire; \"Williams\"", 2.5, 3.0);
    addLine("L\xE9gumes", "Ail\nrose", 0.1, null);         // é in Windows-1252
    addLine(null, "Caf\xE9 \x80", 1e-5, 1e20);                // € in Windows-1252
    addLine("", "Pain\r\nde mie", -1234.5, 0.1 + 0.2);
    const std::string csv = tableToCsv(list);
    EXPECT_EQ(csv, kBom
                       + "Categories;Produits;Prix;Qte\r\n"
                         "Fruits;\"Poire; \"\"Williams\"\"\";2,5;3\r\n"
                         "L\u00e9gumes;\"Ail\nrose\";0,1;\r\n"
                         ";Caf\u00e9 \u20ac;0,00001;100000000000000000000\r\n"
                         "\"\";\"Pain\r\nde mie\";-1234,5;0,30000000000000004\r\n");

    const std::vector<std::string> exported = rowsOf(list);
    // Emptied first, so that the rows compared next can only have come from the CSV.
    list.EmptyDataSet();
    EXPECT_EQ(appendCsvRows(list, csv).rows, 4);
    EXPECT_EQ(rowsOf(list), exported);
    // The calculated total is neither written nor expected back.
    list.First();
    // 2.5 times 3: the total is worked out again from the imported price and quantity.
    EXPECT_EQ(store.tcoursesPrix_Total->AsFloat(), 7.5);
}

// A text that a spreadsheet would run as a formula gets an apostrophe in front, and the import
// takes exactly one away. To keep this reversible, a text that already has apostrophes before such
// a start gets one more: '=déjà goes out as ''=déjà and comes back with its own. 'simple needs no
// extra one, as nothing would be taken from it. The price -1,5 also starts with a minus but is a
// number and stays bare.
TEST_F(Csv, FormulaLikeTextsGoOutAsTextsAndComeBackAsTheyWere)
{
    const Value null;
    const char* texts[] = {"=1+1", "+33 6 12", "-2", "@SOMME(A1)", "\tonglet", "\rretour", "'=d\u00e9j\u00e0",
                           "''+deux", "'simple", "'", "=HYPERLINK(\"http://x\";\"y\")", "a=b", " =1"};
    // Table texts are Windows-1252, while the literals here are UTF-8.
    for (const char* text : texts)
        addLine(null, utf8ToAnsi(text), -1.5, null);
    const std::string csv = tableToCsv(list);
    EXPECT_EQ(csv, kBom
                       + "Categories;Produits;Prix;Qte\r\n"
                         ";\"'=1+1\";-1,5;\r\n"
                         ";\"'+33 6 12\";-1,5;\r\n"
                         ";\"'-2\";-1,5;\r\n"
                         ";\"'@SOMME(A1)\";-1,5;\r\n"
                         ";\"'\tonglet\";-1,5;\r\n"
                         ";\"'\rretour\";-1,5;\r\n"
                         ";\"''=d\u00e9j\u00e0\";-1,5;\r\n"
                         ";\"'''+deux\";-1,5;\r\n"
                         ";\"'simple\";-1,5;\r\n"
                         ";\"'\";-1,5;\r\n"
                         ";\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\";-1,5;\r\n"
                         ";a=b;-1,5;\r\n"
                         "; =1;-1,5;\r\n");
    const std::vector<std::string> exported = rowsOf(list);
    list.EmptyDataSet();
    appendCsvRows(list, csv);
    EXPECT_EQ(rowsOf(list), exported);
}

// Each case gives the file's bytes and the rows expected from them; fields the header does not
// name come out as null.
TEST_F(Csv, ImportReadsWhatSpreadsheetsWrite)
{
    struct Case {
        const char* what;
        std::string csv;
        std::vector<std::string> rows;
    };
    // Without a byte-order mark the bytes decide: valid UTF-8 is read as such, and L\xE9gumes,
    // which is not, as Windows-1252. A quoted empty cell is an empty text in a text field but null
    // in a number field. Header names are trimmed and data is not: 47 letters and 3 blanks make 50
    // characters, just what Produits can hold. A header may end in a separator, and blank lines
    // are passed over whichever line end they use.
    const Case cases[] = {
        {"separator, quote and line breaks inside quotes",
         kBom + "Categories;Produits\r\n\"a;b\";\"dit \"\"oui\"\"\"\r\n\"x\r\ny\";\"p\nq\"\r\n",
         {"a;b | dit \"oui\" | <null> | <null>", "x\r\ny | p\nq | <null> | <null>"}},
        {"accents and euro after a byte-order mark", kBom + "Categories;Produits\r\nL\u00e9gumes;Caf\u00e9 \u20ac\r\n",
         {"L\u00e9gumes | Caf\u00e9 \u20ac | <null> | <null>"}},
        {"UTF-8 without a byte-order mark", "Categories;Produits\nL\u00e9gumes;Caf\u00e9 \u20ac\n",
         {"L\u00e9gumes | Caf\u00e9 \u20ac | <null> | <null>"}},
        {"Windows-1252 without a byte-order mark", "Categories;Produits\r\nL\xE9gumes;Caf\xE9 \x80\r\n",
         {"L\u00e9gumes | Caf\u00e9 \u20ac | <null> | <null>"}},
        {"empty cells: null, quoted empty text, null number", "Categories;Produits;Prix;Qte\r\n;\"\";;\"\"\r\n",
         {"<null> |  | <null> | <null>"}},
        {"decimal comma, decimal point, exponent, blanks",
         "Prix;Qte\r\n2,5;1.5\r\n 3 ;1E+020\r\n-0,35;1e-5\r\n",
         {"<null> | <null> | 2.5 | 1.5", "<null> | <null> | 3 | 1e+020", "<null> | <null> | -0.35 | 1e-005"}},
        {"columns in any order, a field left out, CR and LF line ends, blank lines, a trailing separator",
         "Qte;Produits;\r\r\n1;Lait;\n\n2;Th\u00e9\r",
         {"<null> | Lait | <null> | 1", "<null> | Th\u00e9 | <null> | 2"}},
        {"blanks are data, leading and trailing; header names trimmed",
         " Produits \r\n  Sel   \r\nFruits \r\n\"  \"\r\n" + std::string(47, 'x') + "   \r\n",
         {"<null> |   Sel    | <null> | <null>", "<null> | Fruits  | <null> | <null>", "<null> |    | <null> | <null>",
          "<null> | " + std::string(47, 'x') + "    | <null> | <null>"}},
        {"tabs and line breaks inside a text", "Produits\r\n\"a\tb\r\nc\"\r\n\tx\r\n",
         {"<null> | a\tb\r\nc | <null> | <null>", "<null> | \tx | <null> | <null>"}},
        {"the apostrophe before a formula-like text goes; any other stays",
         "Produits\r\n'=1+1\r\n\"'+33\"\r\n'-2\r\n'@A1\r\n''=x\r\n'abc\r\n'\r\n=1+1\r\n",
         {"<null> | =1+1 | <null> | <null>", "<null> | +33 | <null> | <null>", "<null> | -2 | <null> | <null>",
          "<null> | @A1 | <null> | <null>", "<null> | '=x | <null> | <null>", "<null> | 'abc | <null> | <null>",
          "<null> | ' | <null> | <null>", "<null> | =1+1 | <null> | <null>"}},
        {"currencies at the edge of the 64-bit range, and floats beyond it",
         "Prix;Qte\r\n922337203685477;1e300\r\n-922337203685477,5;1\r\n",
         {"<null> | <null> | 922337203685477 | 1e+300", "<null> | <null> | -922337203685477.5 | 1"}},
        {"characters Windows-1252 lacks become ?", "Produits\r\nTh\u00e9 \u2603 \U0001F34E\r\n",
         {"<null> | Th\u00e9 ? ? | <null> | <null>"}},
        {"a header alone", kBom + "Categories;Produits;Prix;Qte\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The import appends, so rows of the previous case have to go first.
        list.EmptyDataSet();
        appendCsvRows(list, c.csv);
        EXPECT_EQ(rowsOf(list), c.rows);
    }
}

TEST_F(Csv, ImportNamesEachCellWhoseCharactersWereReplaced)
{
    const CsvImport imported = appendCsvRows(list, "Categories;Produits\r\n\u00c9pices;Caf\u00e9\r\nTh\u00e9;\u2603\r\n");
    EXPECT_EQ(imported.rows, 2);
    EXPECT_EQ(imported.notices,
              std::vector<std::string>{
                  "ligne 3, colonne 2 : caract\u00e8re absent de la page de code Windows-1252, remplac\u00e9 par \u00ab ? \u00bb"});
}

// Imported rows go through the same posting as typed ones, so they must join the existing log and
// not replace it.
TEST_F(Csv, ImportAppendsThroughPostIntoTheHistoryAndTheOrder)
{
    // Inserting and then editing Pommes leaves two slots before the import: the first version,
    // inserted and since replaced (4 + 1 = 5), and its changed version (8 + 4 = 12).
    addLine("Fruits", "Pommes", 2.5, 3.0);
    list.First();
    list.Edit();
    store.tcoursesQte->setAsFloat(4);
    list.Post();
    appendCsvRows(list, "Produits;Prix;Qte\r\nLait;1,2;2\r\nSel;0,8;\r\n");
    EXPECT_EQ(rowsOf(list), (std::vector<std::string>{"Fruits | Pommes | 2.5 | 4", "<null> | Lait | 1.2 | 2",
                                                      "<null> | Sel | 0.8 | <null>"}));
    // Lait and Sel take slots 3 and 4 as plain inserts, each with status 4 and a log entry that
    // replaces nothing; the two earlier entries are untouched.
    EXPECT_EQ(slotStatuses(list), (std::vector<std::uint8_t>{5, 12, 4, 4}));
    EXPECT_EQ(changeLog(list), (std::vector<ChangeLogEntry>{{1, 0, 4}, {2, 1, 8}, {3, 0, 4}, {4, 0, 4}}));
    EXPECT_EQ(list.State(), DataSetState::dsBrowse);
}

// An import is all or nothing: a fault in a late row must also keep out the good rows before it,
// and the error must say where to look.
TEST_F(Csv, EveryImportFaultNamesItsLineAndColumnAndChangesNothing)
{
    struct Case {
        std::string csv;
        std::string message;
    };
    const std::string place = "Categories;Produits;Prix;Qte\r\nFruits;Pommes;2,5;3\r\n";
    const Case cases[] = {
        {"", "ligne 1, colonne 1 : fichier vide : la premi\u00e8re ligne doit nommer les champs"},
        {kBom + "\r\n", "ligne 1, colonne 1 : fichier vide : la premi\u00e8re ligne doit nommer les champs"},
        {"Categories;Prix_TTC\r\n",
         "ligne 1, colonne 2 : 'Prix_TTC' n'est pas un champ de la table tcourses (Categories, Produits, Prix, Qte)"},
        {"Categories,Produits\r\n",
         "ligne 1, colonne 1 : 'Categories,Produits' n'est pas un champ de la table tcourses (Categories, Produits, "
         "Prix, Qte) ; les cellules doivent \u00eatre s\u00e9par\u00e9es par des points-virgules"},
        {"Prix_Total\r\n", "ligne 1, colonne 1 : le champ 'Prix_Total' est calcul\u00e9 et ne s'importe pas"},
        {"Produits;Categories;Produits\r\n", "ligne 1, colonne 3 : le champ 'Produits' figure d\u00e9j\u00e0 en colonne 1"},
        // The row starts on line 3; its quoted line break puts the long text on line 4.
        {"Categories;Produits\r\nFruits;Pommes\r\n\"Agrumes\r\nverts\";" + std::string(51, 'x') + "\r\n",
         "ligne 4, colonne 2 : texte de 51 caract\u00e8res, plus long que les 50 du champ 'Produits'"},
        {"Categories\r\n" + std::string(29, 'x') + "\u00e9\u00e9\r\n",
         "ligne 2, colonne 1 : texte de 31 caract\u00e8res, plus long que les 30 du champ 'Categories'"},
        {place + "L\u00e9gumes;Ail;2,5 \u20ac;1\r\n",
         "ligne 3, colonne 3 : '2,5 \u20ac' n'est pas une valeur enti\u00e8re en virgule flottante correcte pour le champ 'Prix'"},
        {place + "L\u00e9gumes;Ail;1;1,5.2\r\n",
         "ligne 3, colonne 4 : '1,5.2' n'est pas une valeur enti\u00e8re en virgule flottante correcte pour le champ 'Qte'"},
        {place + "L\u00e9gumes;Ail;1;1;x\r\n", "ligne 3, colonne 5 : valeur au-del\u00e0 de la derni\u00e8re colonne de l'en-t\u00eate"},
        {"Categories;;Produits\r\nA;;B\r\nA;x;B\r\n",
         "ligne 3, colonne 2 : valeur dans une colonne sans nom de champ dans l'en-t\u00eate"},
        {place + "\"L\u00e9gumes;Ail;1;1\r\n", "ligne 3, colonne 1 : guillemet ouvrant sans guillemet fermant"},
        {place + "\"L\u00e9gumes\"s;Ail\r\n", "ligne 3, colonne 1 : caract\u00e8re \u00ab s \u00bb apr\u00e8s le guillemet fermant"},
        {place + "L\u00e9gumes;A" + std::string(1, '\0') + "il\r\n", "ligne 3, colonne 2 : caract\u00e8re nul dans le texte"},
        {place + "L\u00e9gumes;A\x01il\r\n", "ligne 3, colonne 2 : caract\u00e8re de contr\u00f4le U+0001 dans le texte"},
        {place + "L\u00e9gumes;\"Ail\r\n\x0B\"\r\n", "ligne 4, colonne 2 : caract\u00e8re de contr\u00f4le U+000B dans le texte"},
        {place + "\x1F;Ail\r\n", "ligne 3, colonne 1 : caract\u00e8re de contr\u00f4le U+001F dans le texte"},
        {"Categories;Produits\r\nL\xE9gumes;\x1B[31m\r\n",
         "ligne 2, colonne 2 : caract\u00e8re de contr\u00f4le U+001B dans le texte"},
        {std::string("\xFF\xFE") + std::string("P\0r\0i\0x\0\r\0\n\0", 12),
         "ligne 1, colonne 1 : fichier en UTF-16 little-endian : enregistrez-le en UTF-8"},
        {std::string("\xFE\xFF") + std::string("\0P\0r\0i\0x\0\r\0\n", 12),
         "ligne 1, colonne 1 : fichier en UTF-16 big-endian : enregistrez-le en UTF-8"},
        {place + "L\u00e9gumes;Ail;1e300;1\r\n",
         "ligne 3, colonne 3 : '1e300' d\u00e9passe les montants que le champ 'Prix' peut tenir (\u00b1922337203685477,5807)"},
        {place + "L\u00e9gumes;Ail;-922337203685478;1\r\n",
         "ligne 3, colonne 3 : '-922337203685478' d\u00e9passe les montants que le champ 'Prix' peut tenir "
         "(\u00b1922337203685477,5807)"},
        // The apostrophe before a formula-like text is not counted; any other is.
        {"Produits\r\n'=" + std::string(49, 'x') + "\r\n'" + std::string(50, 'x') + "\r\n",
         "ligne 3, colonne 1 : texte de 51 caract\u00e8res, plus long que les 50 du champ 'Produits'"},
        {kBom + place + "L\xE9gumes\r\n",
         "ligne 3, colonne 1 : texte qui n'est pas en UTF-8 malgr\u00e9 la marque d'ordre des octets"},
    };
    // The table starts with a row of its own, so that "changes nothing" also covers existing rows
    // and their log.
    addLine("Fruits", "Pommes", 2.5, 3.0);
    // The whole packet as text, so one comparison covers fields, rows, statuses and log.
    const std::string before = writeXmlPacket(list.packet());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        try {
            appendCsvRows(list, c.csv);
            // Reached only if the import did not throw; the failure is recorded and the checks
            // below still run.
            ADD_FAILURE() << "no error";
        } catch (const CsvError& e) {
            EXPECT_EQ(e.what(), c.message);
            // The line and column getters must agree with the text. The message is rebuilt from
            // them and from what follows the first " : ", 3 characters long; later ones, as in
            // "fichier vide : la première", belong to the reason.
            EXPECT_EQ(e.what(), "ligne " + std::to_string(e.line()) + ", colonne " + std::to_string(e.column()) + " : "
                                    + c.message.substr(c.message.find(" : ") + 3));
        }
        // Compared after each case, so a stray row is blamed on the case that left it.
        EXPECT_EQ(writeXmlPacket(list.packet()), before);
        // No half-filled new row may stay open after the error, or the user's next action would
        // act on it.
        EXPECT_EQ(list.State(), DataSetState::dsBrowse);
    }
}
