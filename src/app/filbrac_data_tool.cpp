// filbrac-data: loads a data file into a table of the program's kind and
// writes it again, prints its rows, or exchanges them with a spreadsheet as
// CSV, exactly as the program reads and changes its tables.
//
//   filbrac-data resave TABLE IN OUT
//   filbrac-data dump TABLE IN
//   filbrac-data export-csv TABLE IN OUT.csv
//   filbrac-data import-csv TABLE IN.csv DATAFILE
#include "ClientDataSet.h"
#include "CsvTable.h"
#include "CsvText.h"
#include "Errors.h"
#include "FileBytes.h"
#include "FolderLock.h"
#include "FormatSettings.h"
#include "PacketIO.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

using namespace filbrac::data;

namespace {

constexpr const char* kUsage =
    "usage: filbrac-data resave TABLE IN OUT\n"
    "       filbrac-data dump TABLE IN\n"
    "       filbrac-data export-csv TABLE IN OUT.csv\n"
    "       filbrac-data import-csv TABLE IN.csv DATAFILE\n"
    "TABLE is tcategories, tproduits or tcourses. resave writes XML when OUT\n"
    "ends in .xml, the binary form otherwise; dump prints the visible rows.\n"
    "export-csv writes the visible rows as a spreadsheet's CSV (';', decimal\n"
    "comma, UTF-8); import-csv adds the CSV's rows to DATAFILE, creating it\n"
    "when it does not exist.\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// A table with the program's fields for that table, open and empty as at
// start-up; nullptr for an unknown name. No categories table is linked.
std::unique_ptr<TClientDataSet> tableNamed(const std::string& name)
{
    auto table = std::make_unique<TClientDataSet>(name);
    if (name == "tcategories") {
        table->addField<TStringField>("Categories", 30);
    } else if (name == "tproduits") {
        table->addField<TStringField>("Categories", 30);
        table->addField<TStringField>("Produits", 50);
        table->addField<TCurrencyField>("Prix");
        table->setIndexFieldNames("Categories");
    } else if (name == "tcourses") {
        table->addField<TStringField>("Categories", 30);
        table->addField<TStringField>("Produits", 50);
        TField& prix = table->addField<TCurrencyField>("Prix");
        TField& qte = table->addField<TFloatField>("Qte");
        TField& total = table->addField<TCurrencyField>("Prix_Total", true);
        table->OnCalcFields = [&prix, &qte, &total](TClientDataSet&) { total.setAsFloat(prix.AsFloat() * qte.AsFloat()); };
    } else {
        return nullptr;
    }
    table->setClosedPacketBytes(std::string(embeddedPacket(name)));
    table->setActive(true);
    return table;
}

// A value on one line and without a tab of its own, so that each row stays
// one line of tab-separated fields and "\N" stays the only null; and
// without a control character, which a data file may hold and a terminal
// would obey (ESC [2J clears it): those go as "\x1b", or "\u009b" for the
// C1 controls.
void appendEscaped(std::string& line, const std::string& value)
{
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char ch = value[i];
        const auto byte = static_cast<unsigned char>(ch);
        char code[8];
        switch (ch) {
        case '\t': line += "\\t"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        case '\\': line += "\\\\"; break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                std::snprintf(code, sizeof code, "\\x%02x", byte);
                line += code;
            } else if (byte == 0xC2 && i + 1 < value.size() && static_cast<unsigned char>(value[i + 1]) >= 0x80
                       && static_cast<unsigned char>(value[i + 1]) <= 0x9F) {
                std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned char>(value[++i]));
                line += code;
            } else {
                line += ch;
            }
        }
    }
}

void dump(TClientDataSet& table)
{
    std::string line;
    table.First();
    while (!table.Eof()) {
        line.clear();
        bool first = true;
        for (const TField* field : table.Fields()) {
            if (field->Calculated())
                continue;
            if (!first)
                line += '\t';
            first = false;
            if (field->IsNull())
                line += "\\N";
            else
                appendEscaped(line, field->AsString());
        }
        line += '\n';
        std::fputs(line.c_str(), stdout);
        table.Next();
    }
}

// The CSV's rows added to the data file; a missing data file starts from the
// table's empty content. Nothing is written unless every row was taken.
void importCsv(TClientDataSet& table, const std::string& csvPath, const std::string& dataPath)
{
    const std::string csv = readFileBytes(csvPath);
    // Messages name the CSV file as the file errors do: its full path.
    const std::string place = "\"" + std::filesystem::absolute(csvPath).lexically_normal().string() + "\", ";
    std::error_code ec;
    if (std::filesystem::symlink_status(dataPath, ec).type() != std::filesystem::file_type::not_found)
        table.LoadFromFile(dataPath);
    CsvImport imported;
    try {
        imported = appendCsvRows(table, csv);
    } catch (const CsvError& e) {
        throw Error(place + e.what());
    }
    for (const std::string& notice : imported.notices)
        std::fprintf(stderr, "%s%s\n", place.c_str(), notice.c_str());
    table.SaveToFile(dataPath);
}

// The table's rows as CSV, written only once every cell could be: a control
// character, which the import refuses, stops it with its place.
void exportCsv(TClientDataSet& table, const std::string& csvPath)
{
    std::string csv;
    try {
        csv = tableToCsv(table);
    } catch (const CsvError& e) {
        throw Error("\"" + std::filesystem::absolute(csvPath).lexically_normal().string() + "\", " + e.what()
                    + " ; rien n'a \u00e9t\u00e9 \u00e9crit");
    }
    replaceFileBytes(csvPath, csv);
}

// Numbers are read and shown with the user's decimal separator, as the program does.
void useUserLocale()
{
    std::setlocale(LC_ALL, "");
    FormatSettings settings = formatSettings();
    const char* point = std::localeconv()->decimal_point;
    settings.decimalSeparator = (point && point[0] == ',') ? ',' : '.';
    setFormatSettings(settings);
    std::setlocale(LC_NUMERIC, "C");
}

// The folder a command writes into, held against the program for the run:
// nullptr when the program holds it (the refusal is then printed).
std::unique_ptr<FolderLock> holdFolderOf(const std::string& written)
{
    std::string folder = std::filesystem::path(written).parent_path().string();
    auto lock = std::make_unique<FolderLock>(folder.empty() ? std::string(".") : folder, FolderLock::Mode::Shared);
    if (lock->state() == FolderLock::State::HeldElsewhere) {
        std::fprintf(stderr, "%s\n", programHoldsFolderMessage);
        return nullptr;
    }
    if (lock->state() == FolderLock::State::Unlockable)
        std::fprintf(stderr, "%s\n", lock->unlockableWarning().c_str());
    return lock;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    const bool resave = command == "resave" && argc == 5;
    const bool dumping = command == "dump" && argc == 4;
    const bool exporting = command == "export-csv" && argc == 5;
    const bool importing = command == "import-csv" && argc == 5;
    if (!resave && !dumping && !exporting && !importing)
        return usage();
    useUserLocale();
    std::unique_ptr<FolderLock> held;
    if (resave || importing) {
        held = holdFolderOf(argv[4]);
        if (!held)
            return 1;
    }
    try {
        const std::unique_ptr<TClientDataSet> table = tableNamed(argv[2]);
        if (!table)
            return usage();
        if (importing) {
            importCsv(*table, argv[3], argv[4]);
            return 0;
        }
        table->LoadFromFile(argv[3]);
        if (resave)
            table->SaveToFile(argv[4]);
        else if (exporting)
            exportCsv(*table, argv[4]);
        else
            dump(*table);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
