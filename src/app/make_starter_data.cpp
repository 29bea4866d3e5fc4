// Lays the starter Data folder (a small catalogue and an empty list) at the
// given path, written by the program's own packet writer. Does nothing when
// the path exists already: user data is never overwritten.
#include "AnsiText.h"
#include "PacketIO.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace filbrac;
namespace fs = std::filesystem;

namespace {

struct Product {
    // UTF-8 text, passed through utf8ToAnsi before it goes into a row.
    const char* name;
    double price;
};

struct Category {
    const char* name;
    std::vector<Product> products;
};

// Order here is row order in the written files: main walks it once, giving 6 category rows and 23
// product rows.
const std::vector<Category> kCatalogue = {
    {"Fruits", {{"Pommes", 2.5}, {"Bananes", 1.99}, {"Oranges", 3.2}, {"Poires", 2.8}}},
    {"Légumes", {{"Carottes", 1.49}, {"Pommes de terre", 2.2}, {"Tomates", 3.5}, {"Salade", 1.2}}},
    {"Crèmerie", {{"Lait demi-écrémé", 1.05}, {"Beurre doux", 2.6}, {"Yaourts nature", 1.8}, {"Camembert", 2.4}}},
    {"Boissons", {{"Eau minérale", 0.55}, {"Jus d'orange", 2.3}, {"Limonade", 1.6}}},
    {"Épicerie", {{"Pâtes", 1.1}, {"Riz", 1.75}, {"Café moulu", 3.9}, {"Farine", 0.95}}},
    {"Hygiène", {{"Savon", 1.5}, {"Dentifrice", 2.1}, {"Shampooing", 3.45}, {"Papier toilette", 4.2}}},
};

// Replaces any file at the path; throws on failure, which main's catch turns into a clean-up and
// exit code 1.
void write(const fs::path& path, const DataPacket& packet)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << writeXmlPacket(packet);
    // Closing before the test flushes the buffer, so a full disk shows up in the stream state. A
    // failed open is caught by the same test, as the stream stays failed.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: filbrac-make-starter-data DATA_FOLDER\n", stderr);
        return 2;
    }
    const fs::path target = argv[1];
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link at the target counts as
    // existing and is left alone.
    if (fs::exists(fs::symlink_status(target, ec)))
        return 0;

    std::vector<Row> categories;
    std::vector<Row> products;
    for (const Category& c : kCatalogue) {
        categories.push_back({utf8ToAnsi(c.name)});
        // Each product row repeats its category's name, e.g. "Fruits", "Pommes", 2.5. The values
        // must keep the order of the Produits.xml fields below.
        for (const Product& p : c.products)
            products.push_back({utf8ToAnsi(c.name), utf8ToAnsi(p.name), p.price});
    }
    const std::vector<FieldDef> courseFields = {FieldDef::text("Categories", 30), FieldDef::text("Produits", 50),
                                                FieldDef::number("Prix", true), FieldDef::number("Qte")};

    // Built beside the target and renamed into place, so a half-written
    // folder never passes for user data at the next build.
    const fs::path staging = target.string() + ".starter-tmp";
    try {
        // Clears what an interrupted run left behind; nothing there is not an error.
        fs::remove_all(staging);
        fs::create_directories(staging);
        write(staging / "Categories.xml", DataPacket::withoutHistory({FieldDef::text("Categories", 30)}, categories));
        write(staging / "Produits.xml",
              DataPacket::withoutHistory({FieldDef::text("Categories", 30), FieldDef::text("Produits", 50),
                                          FieldDef::number("Prix", true)},
                                         products));
        // No rows, but the four fields are still declared.
        write(staging / "Courses.xml", DataPacket::withoutHistory(courseFields, {}));
        // Comes last, so the target appears only once all three files are written.
        fs::rename(staging, target);
    } catch (const std::exception& e) {
        // The error_code form reports a failed removal in ec instead of throwing, so the first
        // error still gets printed.
        fs::remove_all(staging, ec);
        std::fprintf(stderr, "filbrac-make-starter-data: %s\n", e.what());
        return 1;
    }
    return 0;
}
