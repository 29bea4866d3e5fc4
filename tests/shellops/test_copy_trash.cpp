// Where the folder copy puts the files it replaces: the desktop trash as
// freedesktop.org lays it out, whatever the current folder, with entries a
// file manager can put back; and a file that no trash takes is never replaced.
#include "shellops_test_support.h"

#include "FolderCopy.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>

#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace filbrac::shellops;
using filbrac::widgets::MsgButton;
using filbrac::widgets::MsgIcon;
using shelltest::readFile;
using shelltest::tree;
using shelltest::writeFile;

namespace {

const QString refused = QStringLiteral("Acc\u00e8s refus\u00e9");

class CopyTrashTest : public shelltest::FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        QDir().mkpath(path("elsewhere"));
        QDir::setCurrent(path("elsewhere"));   // where a trash must never land
    }

    // Copies prog/Data holding `name` over backup/Data holding the same name.
    int replace(const QString& name, const QByteArray& oldBytes, const QByteArray& newBytes)
    {
        writeFile(path("backup/Data/") + name, oldBytes);
        writeFile(path("prog/Data/") + name, newBytes);
        return CopiaTodo(path("prog/Data"), path("backup"));
    }

    // The entry a trash holds for a file: "[Trash Info]", its Path= and its date.
    static void expectEntry(const QString& trash, const QString& name, const QByteArray& encodedPath)
    {
        const QByteArray entry = readFile(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
        static const QRegularExpression shape(QStringLiteral(
            "^\\[Trash Info\\]\nPath=([^\n]*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$"));
        const QRegularExpressionMatch match = shape.match(QString::fromLatin1(entry));
        ASSERT_TRUE(match.hasMatch()) << entry.toStdString();
        EXPECT_EQ(match.captured(1).toLatin1(), encodedPath);
    }

    void expectEachAnswer(const QString& destination, const QString& disk, const std::function<void()>& spoil,
                          const QString& trash);

    QByteArray encodedBackupPath(const QString& name) const
    {
        return QFile::encodeName(QFileInfo(path("backup/Data")).canonicalFilePath() + u'/' + name).toPercentEncoding("/");
    }
};

// A file system mounted for one test, taken away at its end.
class ScratchMount {
public:
    ScratchMount(const QString& source, const QString& target, const char* type, unsigned long flags)
        : m_target(QFile::encodeName(target))
    {
        QDir().mkpath(target);
        m_error = ::mount(QFile::encodeName(source).constData(), m_target.constData(), type, flags, nullptr) == 0 ? 0 : errno;
    }
    ~ScratchMount()
    {
        if (m_error == 0)
            ::umount2(m_target.constData(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    int error() const { return m_error; }

private:
    QByteArray m_target;
    int m_error = 0;
};

} // namespace

TEST_F(CopyTrashTest, ReplacedFilesGoToTheHomeTrashMadeWhenMissing)
{
    struct Case {
        const char* name;
        const char* encodedName;   // as the entry's Path= ends
        const char* secondName;    // the name a second replaced file of that name takes
        bool trashExists;
    };
    const Case cases[] = {
        {"50% off.xml", "50%25%20off.xml", "50% off (2).xml", true},
        {"line\nbreak.xml", "line%0Abreak.xml", "line\nbreak (2).xml", false},
        {"L\u00e9gumes \u00e0 cuire.xml", "L%C3%A9gumes%20%C3%A0%20cuire.xml", "L\u00e9gumes \u00e0 cuire (2).xml", false},
        {".hidden", ".hidden", ".hidden (2)", true},
    };
    int run = 0;
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(c.encodedName);
        // A data folder of its own for each case; for a missing trash, none of its folders exists yet.
        const QString dataHome = path(QStringLiteral("data%1/share").arg(++run));
        qputenv("XDG_DATA_HOME", dataHome.toUtf8());
        const QString trash = dataHome + QStringLiteral("/Trash");
        if (c.trashExists)
            writeFile(trash + QStringLiteral("/files/unrelated"), "kept");

        ASSERT_EQ(replace(name, "old", "new"), CopyDone);
        ASSERT_EQ(replace(name, "new", "newer"), CopyDone);

        EXPECT_EQ(readFile(path("backup/Data/") + name), "newer");
        EXPECT_EQ(readFile(trash + QStringLiteral("/files/") + name), "old");
        EXPECT_EQ(readFile(trash + QStringLiteral("/files/") + QString::fromUtf8(c.secondName)), "new");
        EXPECT_TRUE(encodedBackupPath(name).endsWith(c.encodedName));
        expectEntry(trash, name, encodedBackupPath(name));
        expectEntry(trash, QString::fromUtf8(c.secondName), encodedBackupPath(name));
        if (!c.trashExists) {
            EXPECT_EQ(QFileInfo(trash).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        }
        QFile::remove(path("backup/Data/") + name);
        QFile::remove(path("prog/Data/") + name);
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
    EXPECT_TRUE(tree(path("elsewhere")).empty());
}

// The question asked once before anything is written when no trash takes
// the files a copy would replace, and what each answer leaves.
void CopyTrashTest::expectEachAnswer(const QString& destination, const QString& disk, const std::function<void()>& spoil,
                                     const QString& trash)
{
    struct Answer {
        MsgButton button;
        int result;
    };
    for (const Answer& a : {Answer{MsgButton::No, CopyCancelled}, Answer{MsgButton::Cancel, CopyCancelled},
                            Answer{MsgButton::Yes, CopyDone}}) {
        SCOPED_TRACE(int(a.button));
        boxes.clear();
        defaults.clear();
        answer = a.button;
        QDir(destination).removeRecursively();
        spoil();
        writeFile(destination + QStringLiteral("/Data/Categories.xml"), "old categories");
        writeFile(destination + QStringLiteral("/Data/Produits.xml"), "old products");
        writeFile(path("prog/Data/Categories.xml"), "new categories");
        writeFile(path("prog/Data/Produits.xml"), "new products");
        writeFile(path("prog/Data/Courses.xml"), "new list");

        EXPECT_EQ(CopiaTodo(path("prog/Data"), destination), a.result);

        ASSERT_EQ(boxes.size(), 1u) << "one question for the two replaced files";
        EXPECT_EQ(boxes[0], QStringLiteral("Confirmer|La corbeille n'est pas disponible sur \u00ab ") + disk
                                + QStringLiteral(" \u00bb : les fichiers remplac\u00e9s seront supprim\u00e9s "
                                                 "d\u00e9finitivement. Continuer ?"));
        EXPECT_EQ(defaults, std::vector<MsgButton>{MsgButton::No});
        const std::map<QString, QByteArray> untouched{
            {"/Data", "/"},
            {"/Data/Categories.xml", "old categories"},
            {"/Data/Produits.xml", "old products"},
        };
        const std::map<QString, QByteArray> copied{
            {"/Data", "/"},
            {"/Data/Categories.xml", "new categories"},
            {"/Data/Courses.xml", "new list"},
            {"/Data/Produits.xml", "new products"},
        };
        // Nothing written before the answer, no temporary file left after it.
        EXPECT_EQ(tree(destination), a.result == CopyDone ? copied : untouched);
        if (QFileInfo(trash + QStringLiteral("/files")).isDir()) {
            EXPECT_TRUE(QDir(trash + QStringLiteral("/files")).isEmpty());
        }
    }
}

TEST_F(CopyTrashTest, FilesNoTrashTakesAreLostOnlyAfterAYes)
{
    const QString trash = path("home/.local/share/Trash");
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"a read-only trash",
         [&] {
             QDir().mkpath(trash + QStringLiteral("/files"));
             QDir().mkpath(trash + QStringLiteral("/info"));
             QFile::setPermissions(trash + QStringLiteral("/files"), QFile::ReadOwner | QFile::ExeOwner);
         }},
        {"a file where the trash should be", [&] { writeFile(trash, "not a folder"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto spoil = [&] {
            QFile::setPermissions(trash + QStringLiteral("/files"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QFile::remove(trash);
            QDir(path("home/.local/share")).removeRecursively();
            QDir().mkpath(path("home/.local/share"));
            c.spoil();
        };
        expectEachAnswer(path("backup"), QStorageInfo(scratch.path()).rootPath(), spoil, trash);
        QFile::setPermissions(trash + QStringLiteral("/files"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    EXPECT_TRUE(tree(path("elsewhere")).empty());
}

// A disk whose top the user cannot make a trash in and that has no shared
// trash, as a network share or a separate disk may be.
TEST_F(CopyTrashTest, ADiskWithoutATrashAsksOnce)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a scratch file system needs root";
    const QString mountPoint = path("mnt");
    ScratchMount mounted(QStringLiteral("tmpfs"), mountPoint, "tmpfs", 0);
    if (mounted.error() != 0)
        GTEST_SKIP() << "cannot mount a scratch file system here: " << std::strerror(mounted.error());
    // Root writes everywhere: what stands in the way is a file where its trash would go.
    const QString ownTrash = mountPoint + QStringLiteral("/.Trash-") + QString::number(::getuid());
    expectEachAnswer(mountPoint + QStringLiteral("/backup"), mountPoint,
                     [&] {
                         QFile::remove(ownTrash);
                         writeFile(ownTrash, "not a folder");
                     },
                     ownTrash);
    EXPECT_FALSE(QFileInfo::exists(path("home/.local/share/Trash/files/Categories.xml")));
}

// A file that cannot be renamed into place once its old version is in the
// trash: the target keeps its old content, the trash gives its copy back, the
// new version stays under its temporary name, and the box says what is where.
TEST_F(CopyTrashTest, ARenameFailureAfterTrashingKeepsEverything)
{
    // As root, whom permissions do not stop, the copy's file accesses run as nobody.
    const bool asNobody = ::geteuid() == 0;
    if (asNobody) {
        ASSERT_EQ(::chmod(QFile::encodeName(scratch.path()).constData(), 0755), 0);
        for (const char* folder : {"backup/Data", "home/.local/share"})
            QDir().mkpath(path(QString::fromUtf8(folder)));
        for (const char* folder : {"backup", "backup/Data", "home", "home/.local", "home/.local/share"})
            ASSERT_EQ(::chown(QFile::encodeName(path(QString::fromUtf8(folder))).constData(), 65534, 65534), 0);
    }
    for (const char* name : {"Categories.xml", "Courses.xml", "Produits.xml"}) {
        writeFile(path("backup/Data/") + QString::fromUtf8(name), "old");
        writeFile(path("prog/Data/") + QString::fromUtf8(name), "new");
        if (asNobody) {
            ASSERT_EQ(::chown(QFile::encodeName(path("backup/Data/") + QString::fromUtf8(name)).constData(), 65534, 65534), 0);
        }
    }
    const QString data = path("backup/Data");
    setBeforeEachReplace([&](const QString& target) {
        // The last of the three, so that no other temporary file waits in the read-only folder.
        if (target.endsWith(QStringLiteral("Produits.xml")))
            ::chmod(QFile::encodeName(data).constData(), 0555);
    });
    if (asNobody) {
        ::setfsgid(65534);
        ::setfsuid(65534);
    }
    const int result = CopiaTodo(path("prog/Data"), path("backup"));
    if (asNobody) {
        ::setfsuid(0);
        ::setfsgid(0);
    }
    setBeforeEachReplace(nullptr);
    ::chmod(QFile::encodeName(data).constData(), 0755);

    EXPECT_EQ(result, CopyFailed);
    std::map<QString, QByteArray> inData = tree(data);
    QString temporary;
    for (const auto& [name, bytes] : inData)
        if (name.startsWith(QStringLiteral("/~syncthing~Produits.xml.filbrac-")))
            temporary = data + name;
    ASSERT_FALSE(temporary.isEmpty()) << "the new version is kept";
    const std::map<QString, QByteArray> expected{
        {"/Categories.xml", "new"},
        {"/Courses.xml", "new"},
        {"/Produits.xml", "old"},
        {temporary.mid(data.size()), "new"},
    };
    EXPECT_EQ(inData, expected);
    EXPECT_EQ(readFile(trashed(QStringLiteral("Categories.xml"))), "old");
    EXPECT_EQ(readFile(trashed(QStringLiteral("Courses.xml"))), "old");
    EXPECT_FALSE(QFileInfo::exists(trashed(QStringLiteral("Produits.xml")))) << "the trash gives its copy back";
    EXPECT_EQ(QDir(path("home/.local/share/Trash/info")).entryList(QDir::Files),
              (QStringList{QStringLiteral("Categories.xml.trashinfo"), QStringLiteral("Courses.xml.trashinfo")}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], copyErrorTitle + QStringLiteral("|Impossible de remplacer \u00ab ") + data
                            + QStringLiteral("/Produits.xml \u00bb : ") + refused
                            + QStringLiteral(". La nouvelle version est gard\u00e9e sous le nom \u00ab ") + temporary
                            + QStringLiteral(" \u00bb.\nFichiers remplac\u00e9s : \u00ab ") + data
                            + QStringLiteral("/Categories.xml \u00bb, \u00ab ") + data
                            + QStringLiteral("/Courses.xml \u00bb.\nFichiers non remplac\u00e9s : \u00ab ") + data
                            + QStringLiteral("/Produits.xml \u00bb."));
}

TEST_F(CopyTrashTest, AFileOnAnotherMountGoesToThatDisksTrash)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a scratch file system needs root";
    const QByteArray uid = QByteArray::number(::getuid());
    struct Case {
        const char* what;
        const char* type;           // nullptr: a bind mount of a scratch folder, on the home trash's disk
        bool sharedTrash;           // the administrator's .Trash with the sticky bit
        const char* trashFolder;    // below the mount
    };
    const Case cases[] = {
        {"another disk", "tmpfs", false, ".Trash-"},
        {"another disk with a shared trash", "tmpfs", true, ".Trash/"},
        {"the same disk through another mount point", nullptr, false, ".Trash-"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString mountPoint = path(QStringLiteral("mnt%1").arg(++run));
        QDir().mkpath(path("bound"));
        ScratchMount mounted(c.type ? QStringLiteral("tmpfs") : path("bound"), mountPoint, c.type ? c.type : "",
                             c.type ? 0ul : unsigned(MS_BIND));
        if (mounted.error() != 0)
            GTEST_SKIP() << "cannot mount a scratch file system here: " << std::strerror(mounted.error());
        if (c.sharedTrash) {
            QDir().mkpath(mountPoint + QStringLiteral("/.Trash"));
            ::chmod(QFile::encodeName(mountPoint + QStringLiteral("/.Trash")).constData(), 01777);
        }
        writeFile(mountPoint + QStringLiteral("/backup/Data/Categories.xml"), "old");
        writeFile(path("prog/Data/Categories.xml"), "new categories");

        EXPECT_EQ(CopiaTodo(path("prog/Data"), mountPoint + QStringLiteral("/backup")), CopyDone);

        const QString trash = mountPoint + u'/' + QString::fromLatin1(c.trashFolder + uid);
        EXPECT_EQ(readFile(mountPoint + QStringLiteral("/backup/Data/Categories.xml")), "new categories");
        EXPECT_EQ(readFile(trash + QStringLiteral("/files/Categories.xml")), "old");
        expectEntry(trash, QStringLiteral("Categories.xml"), "backup/Data/Categories.xml");   // from the mount's top
        EXPECT_FALSE(QFileInfo::exists(path("home/.local/share/Trash/files/Categories.xml")));
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
}

// A user who cannot write the home folder: the home trash cannot be made, and
// the copy asks before losing the file. As root, which writes everywhere, the
// case runs again as the user nobody.
TEST_F(CopyTrashTest, AHomeTheUserCannotWriteKeepsTheOldFile)
{
    if (::geteuid() == 0) {
        const QString runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"));
        if (runuser.isEmpty())
            GTEST_SKIP() << "runuser is not installed";
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(runuser, {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                              QCoreApplication::applicationFilePath(),
                              QStringLiteral("--gtest_filter=CopyTrashTest.AHomeTheUserCannotWriteKeepsTheOldFile")});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString output = QString::fromUtf8(child.readAll());
        if (output.contains(QStringLiteral("Permission denied")) || output.contains(QStringLiteral("cannot")))
            GTEST_SKIP() << "the test program cannot run as nobody here: " << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        return;
    }
    const QString home = path("locked");
    QDir().mkpath(home);
    QFile::setPermissions(home, QFile::ReadOwner | QFile::ExeOwner);
    qputenv("HOME", home.toUtf8());
    qunsetenv("XDG_DATA_HOME");

    answer = MsgButton::No;
    EXPECT_EQ(replace(QStringLiteral("Courses.xml"), "old list", "new list"), CopyCancelled);

    EXPECT_EQ(readFile(path("backup/Data/Courses.xml")), "old list");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Confirmer|La corbeille n'est pas disponible sur \u00ab ")
                                    + QStorageInfo(path("backup")).rootPath() + QStringLiteral(" \u00bb")))
        << boxes[0].toStdString();
    QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
