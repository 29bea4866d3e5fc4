// One running copy per data folder: the lock's name, a second copy on the
// same folder and on another, whatever the environment of each start, the
// data-file tool beside a running copy, and the program itself started twice.
#include "DataFolderLock.h"
#include "FolderLock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

using filbrac::ui::DataFolderLock;
using filbrac::ui::lockNameFor;
using filbrac::ui::showSocketNameFor;
using State = DataFolderLock::State;

namespace {

// Sets an environment variable (or unsets it with nullopt) for one scope.
class ScopedEnv {
public:
    // The old value and whether it was set are read in the initialisers, before the body changes
    // the variable; qgetenv alone returns an empty array both for an unset variable and for an
    // empty one.
    ScopedEnv(const char* name, std::optional<QByteArray> value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // Undoes the change by putting back the saved value, or by unsetting a variable that did not
    // exist. Two objects on the same variable must end in reverse order, or the later one restores
    // the value the earlier one had set.
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // The pointer is kept and used again in the destructor, so the text must outlive the object;
    // the tests pass string literals.
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

// The abstract socket address `name`, and its length.
socklen_t abstractAddress(const QByteArray& name, sockaddr_un& address)
{
    // Zeroing leaves sun_path[0] at NUL, which is what marks a Linux address as abstract rather
    // than a path in the file system.
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // Nothing checks the length here: the name must fit in the 107 bytes left after the leading
    // NUL. For user 1000 a show socket's name takes 8 + 4 + 1 + 16 = 29.
    std::memcpy(address.sun_path + 1, name.constData(), std::size_t(name.size()));
    // An abstract name is exactly as many bytes as this length says. Passing sizeof(address) would
    // make the trailing zeros part of the name, and it would no longer match the listener's.
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(name.size()));
}

// Whether something listens on the abstract socket `name` (tries times, 50 ms apart).
bool accepting(const QByteArray& name, int tries = 1200)
{
    // With the default 1200 tries this gives up after about a minute. A connection counts as soon
    // as the kernel queues it, so the listener need not have accepted it yet.
    sockaddr_un address;
    const socklen_t size = abstractAddress(name, address);
    for (int i = 0; i < tries; ++i) {
        // Each try takes a new socket, since POSIX leaves the state of a socket unspecified after
        // a failed connect.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), size) == 0;
        ::close(fd);
        if (connected)
            return true;
        // No wait follows the last try, so tries = 1 is an immediate probe that does not run the
        // event loop.
        if (i + 1 < tries)
            QTest::qWait(50);
    }
    return false;
}

// Gives each test its own temporary root holding run, A/Data and B/Data. C is left out on purpose
// for the test that needs a folder not made yet.
class LockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // half-made tree.
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("run")));
        // The mode is set explicitly because the one mkpath gives depends on the umask, while a
        // runtime folder must be open to its owner alone.
        ASSERT_EQ(::chmod(QFile::encodeName(runtime()).constData(), 0700), 0);
        for (const char* folder : {"A/Data", "B/Data"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromUtf8(folder)));
    }
    QString runtime() const { return root.path() + QStringLiteral("/run"); }
    // Only joins the text: dots, double slashes and links stay as written, which lets the tests
    // hand over several spellings of one folder.
    QString path(const char* relative) const { return root.path() + u'/' + QString::fromUtf8(relative); }

    // Removed with its contents when the fixture is destroyed, after the locks local to a test
    // body have ended.
    QTemporaryDir root;
};

} // namespace

TEST_F(LockTest, TheNameFollowsTheCanonicalFolder)
{
    // The link stands for the parent A, so link/Data reaches the data folder through a link in the
    // middle of the path rather than at its end.
    ASSERT_TRUE(QFile::link(path("A"), path("link")));
    const QString name = lockNameFor(path("A/Data"));
    EXPECT_TRUE(name.startsWith(QStringLiteral("filbrac-")));
    // 8 characters for "filbrac-" and 16 for the part that depends on the folder; the socket name
    // below reuses those 16 through mid(8).
    EXPECT_EQ(name.size(), 8 + 16);
    // A trailing slash, a dot, a step up through B and a linked parent: four spellings that must
    // all give the one name.
    for (const char* same : {"A/Data/", "A/./Data", "B/../A/Data", "link/Data"})
        EXPECT_EQ(lockNameFor(path(same)), name) << same;
    EXPECT_NE(lockNameFor(path("B/Data")), name);
    // A folder not laid yet is named as it will be once it exists.
    EXPECT_EQ(lockNameFor(path("link/New/Data")), lockNameFor(path("A/New/Data")));
    // The socket's name holds the user, so that users sharing a folder do not meet there.
    EXPECT_EQ(showSocketNameFor(path("A/Data")),
              "filbrac-" + QByteArray::number(::geteuid()) + '-' + name.mid(8).toLatin1());
}

TEST_F(LockTest, ASecondLockOnTheFolderAsksTheHolderToShowAnotherFolderIsFree)
{
    int shown = 0;
    DataFolderLock first(path("A/Data"));
    ASSERT_EQ(first.state(), State::Held);
    // The callback is run from the event loop of this same thread, so the count moves during the
    // qWaitFor calls below.
    first.onShowRequested([&] { ++shown; });

    {
        // The inner scope destroys the second lock before the first one's state is checked again,
        // which shows that a refused lock releases nothing it does not own.
        DataFolderLock second(path("A/Data"));
        EXPECT_EQ(second.state(), State::HeldElsewhere);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, 20000)) << shown;
    EXPECT_EQ(first.state(), State::Held) << "the second one's end leaves the first's lock alone";
    ASSERT_TRUE(QFile::link(path("A/Data"), path("B/Link")));
    // The temporary lock ends with this statement, but its request has been made by then and
    // brings the count to 2.
    EXPECT_EQ(DataFolderLock(path("B/Link")).state(), State::HeldElsewhere) << "a link leads to the same lock";
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 2; }, 20000)) << shown;

    // B/Data is free although B also contains the link to A/Data: what counts is the folder a path
    // resolves to, not where the link lies.
    DataFolderLock other(path("B/Data"));
    EXPECT_EQ(other.state(), State::Held);
}

TEST_F(LockTest, ARequestBeforeTheWindowExistsIsKeptUntilItCanBeShown)
{
    DataFolderLock first(path("A/Data"));
    // This request arrives while no callback is registered, so the holder must remember it.
    ASSERT_EQ(DataFolderLock(path("A/Data")).state(), State::HeldElsewhere);
    QTest::qWait(50);   // the event loop takes the request before anyone can show
    int shown = 0;
    // Registering the callback is what delivers the kept request; no further start takes place
    // after this line.
    first.onShowRequested([&] { ++shown; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, 20000)) << shown;
}

TEST_F(LockTest, TheLockEndsWithItsHolder)
{
    {
        DataFolderLock first(path("A/Data"));
        ASSERT_EQ(first.state(), State::Held);
        // One try is enough: the socket must already listen when the constructor returns, without
        // a turn of the event loop.
        ASSERT_TRUE(accepting(showSocketNameFor(path("A/Data")), 1));
    }
    EXPECT_FALSE(accepting(showSocketNameFor(path("A/Data")), 1)) << "an abstract socket leaves no file behind";
    EXPECT_EQ(DataFolderLock(path("A/Data")).state(), State::Held);
}

// Started before a restore lays Data: the first start makes the folder,
// private, and a start after the restore meets that same lock.
TEST_F(LockTest, AFolderMadeLaterMeetsTheSameLock)
{
    // Neither C nor C/Data exists at this point, so taking the lock has to make both levels.
    DataFolderLock first(path("C/Data"));
    ASSERT_EQ(first.state(), State::Held);
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(path("C/Data")).constData(), &st), 0);
    // The mask drops the file-type bits of st_mode and leaves the permissions alone to compare.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The restore's copy makes the folder where it is missing, else merges into it.
    ASSERT_TRUE(QDir().mkpath(path("C/Data")));
    // The backup is a separate tree; its file is then copied into the existing C/Data, so the
    // folder the lock was taken on is filled rather than replaced.
    ASSERT_TRUE(QDir().mkpath(path("backup/Data")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FILBRAC_TEST_DATA "/Data/Categories.xml"), path("backup/Data/Categories.xml")));
    ASSERT_TRUE(QFile::copy(path("backup/Data/Categories.xml"), path("C/Data/Categories.xml")));
    EXPECT_EQ(DataFolderLock(path("C/Data")).state(), State::HeldElsewhere);
    // Asks at the lower level, as the tool does. Even Shared mode must be refused while the
    // program holds the folder.
    EXPECT_EQ(filbrac::data::FolderLock(QFile::encodeName(path("C/Data")).toStdString(), filbrac::data::FolderLock::Mode::Shared).state(),
              filbrac::data::FolderLock::State::HeldElsewhere)
        << "the tool meets it too";
}

// The data-file tool holds the folder and nobody answers on the socket: a
// start must not end as if it had shown a window.
TEST_F(LockTest, AHolderThatNeverAnswersIsNamedInsteadOfEndingSilently)
{
    QDir().mkpath(path("A/Data"));
    // A bare FolderLock takes the folder without opening a show socket, unlike DataFolderLock,
    // which does both.
    filbrac::data::FolderLock tool(QFile::encodeName(path("A/Data")).toStdString(),
                                   filbrac::data::FolderLock::Mode::Shared);
    ASSERT_EQ(tool.state(), filbrac::data::FolderLock::State::Held);
    DataFolderLock program(path("A/Data"));
    // Busy is kept apart from HeldElsewhere: the latter means that the holder was reached and
    // asked to show its window, the former that nobody answered.
    EXPECT_EQ(program.state(), State::Busy);
    // The message has to name the folder, in the platform's own notation, so that the user knows
    // which one is taken.
    EXPECT_TRUE(program.message().contains(QDir::toNativeSeparators(path("A/Data")))) << program.message().toStdString();
}

// A full backlog tells nothing of who listens there (another user may have
// taken the name first): only a connection to a peer of this user counts as
// the holder's answer, so a held folder with nobody answering is busy.
TEST_F(LockTest, AFullBacklogIsNotTakenForTheHoldersAnswer)
{
    filbrac::data::FolderLock tool(QFile::encodeName(path("A/Data")).toStdString(),
                                   filbrac::data::FolderLock::Mode::Shared);
    ASSERT_EQ(tool.state(), filbrac::data::FolderLock::State::Held);
    sockaddr_un address;
    const socklen_t size = abstractAddress(showSocketNameFor(path("A/Data")), address);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The bind succeeds because the tool's lock above leaves the socket name unused; the test
    // takes it in the holder's place and never accepts.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    // On Linux a backlog of 0 still queues one connection, so the first connect below succeeds and
    // the second finds the queue full.
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> waiting;
    // Non-blocking sockets make a full queue show up as EAGAIN instead of a wait without end. The
    // limit of 64 ends the loop if that never happens.
    for (bool full = false; !full && waiting.size() < 64;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        full = ::connect(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 && errno == EAGAIN;
        // The descriptors stay open until the check is done, so the queue is still full when the
        // lock tries to connect.
        waiting.push_back(fd);
    }
    EXPECT_EQ(DataFolderLock(path("A/Data")).state(), State::Busy);
    for (const int fd : waiting)
        ::close(fd);
    ::close(listener);
}

namespace {

// The environment of one start: XDG_RUNTIME_DIR (nullopt: unset) and TMPDIR.
struct StartEnvironment {
    std::optional<QString> runtime;
    QString tmp;
};

// Two starts whose environments differ in every way the lock once depended on.
struct EnvironmentCase {
    // Handed to SCOPED_TRACE, so a failure inside a loop says which pair of environments it came
    // from.
    const char* what;
    StartEnvironment first;
    StartEnvironment second;
};

} // namespace

class EnvironmentTest : public LockTest {
protected:
    void SetUp() override
    {
        LockTest::SetUp();
        for (const char* folder : {"run2", "tmp", "shared-tmp"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromUtf8(folder)));
        ASSERT_EQ(::chmod(QFile::encodeName(path("run2")).constData(), 0700), 0);
        // A fallback folder another local user made first, open to its maker only.
        const QString taken = path("shared-tmp") + QStringLiteral("/filbrac-runtime-") + QString::number(::geteuid());
        ASSERT_TRUE(QDir().mkpath(taken));
        // Only root can give a folder away. Run by an ordinary user, the case goes on with a
        // folder of that user's own; 65534 is the usual id of nobody.
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(taken).constData(), 0700), 0);
        // A runtime path of 100 bytes, beyond what a socket path can hold.
        longRuntime = root.path() + u'/';
        // Pads with the letter r up to 100: a root path of 24 characters plus the slash gets 75 of
        // them. The check that follows stops the test where the temporary path is already too
        // long.
        longRuntime += QString(100 - longRuntime.size(), u'r');
        ASSERT_EQ(QFile::encodeName(longRuntime).size(), 100);
        ASSERT_TRUE(QDir().mkpath(longRuntime));
        ASSERT_EQ(::chmod(QFile::encodeName(longRuntime).constData(), 0700), 0);
    }

    // The paths are built from the fixture's root and longRuntime, so call this after SetUp. In
    // each case the first environment belongs to the holder, the second to the later start.
    std::vector<EnvironmentCase> cases() const
    {
        const StartEnvironment plain{runtime(), path("tmp")};
        const StartEnvironment noRuntime{std::nullopt, path("tmp")};
        return {
            {"a runtime folder, then none", plain, noRuntime},
            {"none, then a runtime folder", noRuntime, plain},
            {"two different runtime folders", plain, {path("run2"), path("tmp")}},
            {"a fallback folder made first by another user", {std::nullopt, path("shared-tmp")}, {std::nullopt, path("shared-tmp")}},
            {"a 100-byte runtime path", {longRuntime, path("tmp")}, noRuntime},
        };
    }

    QString longRuntime;
};

TEST_F(EnvironmentTest, TheEnvironmentOfEachStartChangesNothing)
{
    for (const EnvironmentCase& c : cases()) {
        SCOPED_TRACE(c.what);
        // Returns both variables behind unique_ptr, so that they can be moved and ended early
        // without a copied ScopedEnv restoring the old value twice.
        auto in = [](const StartEnvironment& e) {
            return std::pair{std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", e.runtime ? std::optional(QFile::encodeName(*e.runtime)) : std::nullopt),
                             std::make_unique<ScopedEnv>("TMPDIR", QFile::encodeName(e.tmp))};
        };
        int shown = 0;
        auto firstEnv = in(c.first);
        DataFolderLock first(path("A/Data"));
        ASSERT_EQ(first.state(), State::Held);
        first.onShowRequested([&] { ++shown; });
        // Ends the first environment while its lock lives on. This must come before the second is
        // set, or the second would save the first's values and put them back later.
        firstEnv = {};
        {
            const auto secondEnv = in(c.second);
            // The holder has to be found although XDG_RUNTIME_DIR or TMPDIR may now point
            // elsewhere than when it took the lock.
            EXPECT_EQ(DataFolderLock(path("A/Data")).state(), State::HeldElsewhere);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, 20000)) << shown;
    }
}

// The data-file tool writes into a folder only when no running copy holds it.
TEST_F(LockTest, TheToolRefusesAFolderTheProgramHolds)
{
    const QString original = QStringLiteral(FILBRAC_TEST_DATA "/Data/Categories.xml");
    ASSERT_TRUE(QFile::copy(original, path("A/Data/Categories.xml")));
    ASSERT_TRUE(QFile::link(path("A/Data"), path("link")));
    {
        // The scope closes the file, and so flushes it, before the tool reads it.
        QFile csv(path("new.csv"));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("Categories\nNouvelle\n");
    }
    // The bytes before any tool run; a refused write must leave the file identical to these.
    const QByteArray before = [&] {
        QFile f(path("A/Data/Categories.xml"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    auto runTool = [](const QStringList& arguments, QByteArray* errors = nullptr) {
        QProcess tool;
        tool.start(QStringLiteral(FILBRAC_DATA_TOOL), arguments);
        EXPECT_TRUE(tool.waitForFinished(60000));
        if (errors)
            *errors = tool.readAllStandardError();
        // A crash gives -1, so it cannot pass for the refusal's code 1 or for success.
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    };
    struct Case {
        const char* what;
        QStringList arguments;
        // The real file to look at afterwards; for the case through a link it differs from the
        // path given to the tool.
        QString written;
    };
    const Case cases[] = {
        {"resave over a data file", {"resave", "tcategories", original, path("A/Data/Categories.xml")}, path("A/Data/Categories.xml")},
        {"resave through a link", {"resave", "tcategories", original, path("link/Categories.xml")}, path("A/Data/Categories.xml")},
        {"import into a data file", {"import-csv", "tcategories", path("new.csv"), path("A/Data/Categories.xml")}, path("A/Data/Categories.xml")},
        {"import into a new file", {"import-csv", "tcategories", path("new.csv"), path("A/Data/New.xml")}, path("A/Data/New.xml")},
    };
    {
        DataFolderLock program(path("A/Data"));
        ASSERT_EQ(program.state(), State::Held);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            QByteArray errors;
            EXPECT_EQ(runTool(c.arguments, &errors), 1);
            EXPECT_EQ(QString::fromUtf8(errors), QStringLiteral("Filbrac est ouvert sur ce dossier de donn\u00e9es : "
                                                                "fermez-le avant de modifier ses fichiers.\n"));
            QFile f(c.written);
            // A file that cannot be opened reads as "<missing>". That is the right result for
            // New.xml, which a refused import must not create, while the other cases expect the
            // old bytes.
            EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>"),
                      c.written.endsWith(QStringLiteral("New.xml")) ? QByteArray("<missing>") : before);
        }
        EXPECT_EQ(runTool({"resave", "tcategories", original, path("B/Data/Categories.xml")}), 0) << "another folder is free";
        // Hidden files are listed too, so a lock file or a half-written temporary left in the
        // folder would fail here.
        EXPECT_TRUE(QDir(path("A/Data")).entryList(QDir::Files | QDir::Hidden) == QStringList{QStringLiteral("Categories.xml")});
    }
    // Index 3 is the import into New.xml, refused above and accepted now; keep that case in fourth
    // place.
    EXPECT_EQ(runTool(cases[3].arguments), 0) << "the folder is free once the program ends";
    EXPECT_TRUE(QFileInfo::exists(path("A/Data/New.xml")));
}

// A folder the tool cannot lock (here one it may write in but not open) gets
// a warning and the write, not a refusal.
TEST_F(LockTest, AFolderThatCannotBeLockedGetsAWarning)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the tool runs as the user nobody, which needs root";
    const QString runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"));
    if (runuser.isEmpty())
        GTEST_SKIP() << "runuser is not installed";
    // QTemporaryDir makes its folder for the owner alone; nobody must be able to pass through it
    // to reach both the input and the target.
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    const QString folder = path("closed");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    // 0300 is write and search without read: files can be created inside, but the folder itself
    // cannot be opened for reading, which is what makes the lock fail.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0300), 0);
    const QString input = path("Categories.xml");
    ASSERT_TRUE(QFile::copy(QStringLiteral(FILBRAC_TEST_DATA "/Data/Categories.xml"), input));
    ASSERT_TRUE(QFile::setPermissions(input, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    QProcess tool;
    tool.start(runuser, {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), QStringLiteral(FILBRAC_DATA_TOOL),
                         QStringLiteral("resave"), QStringLiteral("tcategories"), input, folder + QStringLiteral("/Categories.xml")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    const QString errors = QString::fromUtf8(tool.readAllStandardError());
    // Tells a failure to start as nobody from the tool's own warning, which is in French and
    // contains neither of these texts.
    if (errors.contains(QStringLiteral("cannot")) || errors.contains(QStringLiteral("Permission denied")))
        GTEST_SKIP() << "the tool cannot run as nobody here: " << errors.toStdString();
    EXPECT_EQ(tool.exitCode(), 0) << errors.toStdString();
    EXPECT_EQ(errors, QStringLiteral("Le dossier de donn\u00e9es \u00ab ") + folder
                          + QStringLiteral(" \u00bb ne peut pas \u00eatre verrouill\u00e9 (Acc\u00e8s refus\u00e9) : rien "
                                           "n'emp\u00eache un autre programme de modifier ses fichiers en m\u00eame temps.\n"));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Categories.xml")));
}

TEST_F(LockTest, BringingToTheFrontUndoesTheMinimisedState)
{
    QWidget window;
    window.show();
    // The window must really be on screen first, so that minimising it acts on a window already
    // shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.setWindowState(Qt::WindowMinimized);
    filbrac::ui::bringToFront(&window);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());

    QWidget hidden;
    // This widget was never shown; bringToFront must not be what makes it appear.
    filbrac::ui::bringToFront(&hidden);
    EXPECT_FALSE(hidden.isVisible()) << "a window not shown yet stays hidden";
}

// The program itself, on Qt's offscreen platform: a copy per program folder
// (the Data folder beside the executable).
class ProgramStarts : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("home")));
        for (const char* folder : {"A", "B"}) {
            const QString dir = path(folder);
            // A real copy rather than a link, so that each executable has its own folder with its
            // own Data. QFile::copy carries the permissions over, so the copy can be run.
            ASSERT_TRUE(QFile::copy(QStringLiteral(FILBRAC_PROGRAM), dir + QStringLiteral("/filbrac")));
            for (const char* name : {"Categories.xml", "Produits.xml", "Courses.xml"})
                ASSERT_TRUE(QFile::copy(QStringLiteral(FILBRAC_TEST_DATA "/Data/") + QString::fromUtf8(name),
                                        dir + QStringLiteral("/Data/") + QString::fromUtf8(name)));
        }
    }
    // Runs even after a failed assertion, and before the root is removed, so no program is left
    // running on a vanished folder.
    void TearDown() override
    {
        for (auto& p : started) {
            p->kill();
            p->waitForFinished(30000);
        }
    }
    QProcess* startIn(const char* folder, const StartEnvironment& environment)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The test's own environment may carry a runtime folder, so the unset case has to remove
        // it rather than just not insert one.
        if (environment.runtime)
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), *environment.runtime);
        else
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("TMPDIR"), environment.tmp);
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(path(folder));
        // The program's error output goes straight to the test's, where it helps to explain a
        // failed start.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(path(folder) + QStringLiteral("/filbrac"), {});
        EXPECT_TRUE(process->waitForStarted(30000));
        // The fixture owns the process; the returned pointer stays valid when the vector grows,
        // because only the unique_ptr moves.
        started.push_back(std::move(process));
        return started.back().get();
    }
    QProcess* startIn(const char* folder) { return startIn(folder, {runtime(), path("tmp")}); }
    // Waits until the copy in `folder` listens for later copies.
    bool listening(const char* folder) const
    {
        // The socket's name does not depend on the environment of the start, so this works for a
        // copy started with any of the cases.
        return accepting(showSocketNameFor(path(folder) + QStringLiteral("/Data")));
    }
    static bool endsWithCodeZero(QProcess* p)
    {
        // Call this on a process just started: waitForFinished returns false for one already known
        // to have ended. The exit code is read last, as it means something only after a normal
        // exit.
        return p->waitForFinished(60000) && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    }

    std::vector<std::unique_ptr<QProcess>> started;
};

TEST_F(ProgramStarts, ASecondStartOnTheSameDataFolderEndsAtOnceAnotherFolderRunsSideBySide)
{
    QProcess* first = startIn("A");
    // Waiting here settles who is the holder; started right after each other, either copy could
    // take the lock first.
    ASSERT_TRUE(listening("A"));

    EXPECT_TRUE(endsWithCodeZero(startIn("A")));
    EXPECT_EQ(first->state(), QProcess::Running);

    QProcess* other = startIn("B");
    ASSERT_TRUE(listening("B"));
    EXPECT_EQ(other->state(), QProcess::Running);
    EXPECT_EQ(first->state(), QProcess::Running);

    // A copy that crashed leaves nothing behind: the next start takes the folder.
    first->kill();
    // Waits for the killed process to be gone, when the kernel has dropped its lock and socket.
    // Otherwise the next start, or the probe after it, could still meet the old copy.
    ASSERT_TRUE(first->waitForFinished(30000));
    QProcess* next = startIn("A");
    ASSERT_TRUE(listening("A")) << "the start after the crash listens again";
    EXPECT_TRUE(endsWithCodeZero(startIn("A")));
    EXPECT_EQ(next->state(), QProcess::Running);
}

TEST_F(ProgramStarts, TwoStartsInDifferentEnvironmentsStillMeet)
{
    for (const EnvironmentCase& c : cases()) {
        SCOPED_TRACE(c.what);
        QProcess* first = startIn("A", c.first);
        ASSERT_TRUE(listening("A"));
        EXPECT_TRUE(endsWithCodeZero(startIn("A", c.second)));
        EXPECT_EQ(first->state(), QProcess::Running);
        // Frees A for the next case, which needs its own first start to become the holder.
        first->kill();
        ASSERT_TRUE(first->waitForFinished(30000));
    }
}
