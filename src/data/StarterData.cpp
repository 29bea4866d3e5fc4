/*
 * Writes a small built-in catalogue to disk as three XML packets, once, when the target folder
 * does not exist. The rows are built in memory, each file is written and synced inside a staging
 * folder, and a single rename then gives that folder its final name. Until the rename succeeds,
 * the staging object's destructor removes the partial work on each way out. Errors carry the final
 * path, not the staging one.
 */
#include "StarterData.h"

#include "AnsiText.h"
#include "Errors.h"
#include "PacketIO.h"
#include "SystemErrorText.h"

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filbrac::data {

namespace fs = std::filesystem;

namespace {

struct Product {
    const char* name;
    double price;
};

struct Category {
    const char* name;
    std::vector<Product> products;
};

// Built on the first call and shared afterwards, so the returned reference stays valid.
const std::vector<Category>& catalogue()
{
    static const std::vector<Category> kCatalogue = {
        {"Fruits", {{"Pommes", 2.5}, {"Bananes", 1.99}, {"Oranges", 3.2}, {"Poires", 2.8}}},
        {"Légumes", {{"Carottes", 1.49}, {"Pommes de terre", 2.2}, {"Tomates", 3.5}, {"Salade", 1.2}}},
        {"Crèmerie", {{"Lait demi-écrémé", 1.05}, {"Beurre doux", 2.6}, {"Yaourts nature", 1.8}, {"Camembert", 2.4}}},
        {"Boissons", {{"Eau minérale", 0.55}, {"Jus d'orange", 2.3}, {"Limonade", 1.6}}},
        {"Épicerie", {{"Pâtes", 1.1}, {"Riz", 1.75}, {"Café moulu", 3.9}, {"Farine", 0.95}}},
        {"Hygiène", {{"Savon", 1.5}, {"Dentifrice", 2.1}, {"Shampooing", 3.45}, {"Papier toilette", 4.2}}},
    };
    return kCatalogue;
}

struct StarterFile {
    const char* name;
    DataPacket packet;
};

// Flattens the catalogue into six category rows and 23 product rows. A product row repeats its
// category's name, which is what ties it to the category.
std::vector<StarterFile> starterFiles()
{
    std::vector<Row> categories;
    std::vector<Row> products;
    for (const Category& c : catalogue()) {
        categories.push_back({utf8ToAnsi(c.name)});
        for (const Product& p : c.products)
            products.push_back({utf8ToAnsi(c.name), utf8ToAnsi(p.name), p.price});
    }
    // The values in each row above must keep the order of the fields listed here: category,
    // product, price.
    const FieldDef category = FieldDef::text("Categories", 30);
    const FieldDef product = FieldDef::text("Produits", 50);
    const FieldDef price = FieldDef::number("Prix", true);
    return {
        {"Categories.xml", DataPacket::withoutHistory({category}, std::move(categories))},
        {"Produits.xml", DataPacket::withoutHistory({category, product, price}, std::move(products))},
        {"Courses.xml", DataPacket::withoutHistory({category, product, price, FieldDef::number("Qte")}, {})},
    };
}

// Takes the error as an argument because later calls may change errno. When a file is being
// created, ENOENT means a folder on the way is missing, hence the flag.
[[noreturn]] void throwCreateError(const std::string& path, int error)
{
    throw FileError("Impossible de cr\u00e9er le fichier \"" + path + "\". " + systemErrorText(error, error == ENOENT));
}

// Creates `path` but names `namedPath` in errors, so the user never sees the staging folder's
// name.
void writeNewFile(const std::string& path, std::string_view bytes, const std::string& namedPath)
{
    // O_EXCL makes the open fail if the file already exists, instead of writing into it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throwCreateError(namedPath, errno);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved before close, which may overwrite errno.
            const int error = errno;
            ::close(fd);
            throwCreateError(namedPath, error);
        }
        // A write may take only part of the data: if 600 of 1000 bytes go out, the next round
        // sends the remaining 400.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // The contents must reach the disk before the folder is renamed, or a crash could leave the
    // final name on incomplete files.
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        throwCreateError(namedPath, error);
    }
    // Close can still report a failed write, so its result counts too.
    if (::close(fd) != 0)
        throwCreateError(namedPath, errno);
}

// Removes the staging folder unless it was moved into place.
class StagingFolder {
public:
    // A fresh hidden folder beside `folder`.
    StagingFolder(const fs::path& parent, const fs::path& folder, const std::string& namedPath)
    {
        // For a folder named Data the pattern is ".Data-XXXXXX", whose X's mkdtemp fills in.
        // Sharing the parent folder matters because rename cannot cross file systems.
        std::string pattern = (parent / ("." + folder.filename().string() + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throwCreateError(namedPath, errno);
        // Private, as mkdtemp makes it, and so the Data folder it becomes:
        // whoever can open the folder can hold its lock.
        m_path = pattern;
    }
    ~StagingFolder()
    {
        // Errors go into `ec` because the destructor may run while another exception is passing
        // through.
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const fs::path& path() const { return m_path; }
    void release() { m_path.clear(); }

private:
    fs::path m_path;
};

// Looks at the link itself, so a symbolic link to nothing also counts as existing.
bool existsAt(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

} // namespace

bool layStarterData(const std::string& dataFolder)
{
    const fs::path target = fs::path(dataFolder).lexically_normal();
    // "x/Data/" has no file name after its last slash, so its parent path, "x/Data", is taken
    // instead.
    const fs::path folder = target.has_filename() ? target : target.parent_path();
    if (existsAt(folder))
        return false;

    // Errors name the first file the user would miss.
    const std::string firstFile = (folder / "Categories.xml").string();
    const fs::path parent = folder.has_parent_path() ? folder.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec)
        throwCreateError(firstFile, ec.value());

    StagingFolder staging(parent, folder, firstFile);
    for (const StarterFile& file : starterFiles())
        writeNewFile((staging.path() / file.name).string(), writeXmlPacket(file.packet), (folder / file.name).string());
    // Rename replaces an empty folder but fails on one with content, so files that appeared
    // meanwhile are kept.
    if (::rename(staging.path().c_str(), folder.c_str()) != 0) {
        const int error = errno;
        // Another copy of the program laid it first.
        if (existsAt(folder) && fs::is_directory(folder, ec) && !fs::is_empty(folder, ec))
            return false;
        throwCreateError(firstFile, error);
    }
    staging.release();
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd >= 0) {
        ::fsync(parentFd);  // makes the move itself durable; best effort
        ::close(parentFd);
    }
    return true;
}

} // namespace filbrac::data
