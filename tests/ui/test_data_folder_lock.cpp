// One running copy per data folder: the lock's name, a second copy on the
// same folder and on another, a lock left by a copy that crashed, and the
// program itself started twice.
#include "DataFolderLock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

using filbrac::ui::DataFolderLock;
using filbrac::ui::lockNameFor;
using State = DataFolderLock::State;

namespace {

// Sets an environment variable (or unsets it with nullopt) for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<QByteArray> value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

class LockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("run")));
        ASSERT_EQ(::chmod(QFile::encodeName(runtime()).constData(), 0700), 0);
        for (const char* folder : {"A/Data", "B/Data"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromUtf8(folder)));
    }
    QString runtime() const { return root.path() + QStringLiteral("/run"); }
    QString path(const char* relative) const { return root.path() + u'/' + QString::fromUtf8(relative); }
    QString socketOf(const QString& dataFolder) const { return runtime() + u'/' + lockNameFor(dataFolder) + QStringLiteral(".socket"); }

    QTemporaryDir root;
};

} // namespace

TEST_F(LockTest, TheNameFollowsTheCanonicalFolder)
{
    ASSERT_TRUE(QFile::link(path("A"), path("link")));
    const QString name = lockNameFor(path("A/Data"));
    EXPECT_TRUE(name.startsWith(QStringLiteral("filbrac-")));
    EXPECT_EQ(name.size(), 8 + 16);
    for (const char* same : {"A/Data/", "A/./Data", "B/../A/Data", "link/Data"})
        EXPECT_EQ(lockNameFor(path(same)), name) << same;
    EXPECT_NE(lockNameFor(path("B/Data")), name);
    // A folder not laid yet is named as it will be once it exists.
    EXPECT_EQ(lockNameFor(path("link/New/Data")), lockNameFor(path("A/New/Data")));
}

TEST_F(LockTest, ASecondLockOnTheFolderAsksTheHolderToShowAnotherFolderIsFree)
{
    int shown = 0;
    DataFolderLock first(path("A/Data"), runtime());
    ASSERT_EQ(first.state(), State::Held);
    first.onShowRequested([&] { ++shown; });

    {
        DataFolderLock second(path("A/Data"), runtime());
        EXPECT_EQ(second.state(), State::HeldElsewhere);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, 20000)) << shown;
    EXPECT_EQ(first.state(), State::Held) << "the second one's end leaves the first's lock alone";
    EXPECT_EQ(DataFolderLock(path("A/Data"), runtime()).state(), State::HeldElsewhere);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 2; }, 20000)) << shown;

    DataFolderLock other(path("B/Data"), runtime());
    EXPECT_EQ(other.state(), State::Held);
}

TEST_F(LockTest, ARequestBeforeTheWindowExistsIsKeptUntilItCanBeShown)
{
    DataFolderLock first(path("A/Data"), runtime());
    ASSERT_EQ(DataFolderLock(path("A/Data"), runtime()).state(), State::HeldElsewhere);
    QTest::qWait(50);   // the event loop takes the request before anyone can show
    int shown = 0;
    first.onShowRequested([&] { ++shown; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, 20000)) << shown;
}

TEST_F(LockTest, TheLockAndSocketLeftByACopyThatCrashedAreTakenOver)
{
    const QString base = runtime() + u'/' + lockNameFor(path("A/Data"));
    // A lock file nobody holds, and a socket nobody listens on any more.
    QFile lockFile(base + QStringLiteral(".lock"));
    ASSERT_TRUE(lockFile.open(QIODevice::WriteOnly));
    lockFile.close();
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = QFile::encodeName(base + QStringLiteral(".socket"));
        std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }

    DataFolderLock taken(path("A/Data"), runtime());
    ASSERT_EQ(taken.state(), State::Held);
    int shown = 0;
    taken.onShowRequested([&] { ++shown; });
    EXPECT_EQ(DataFolderLock(path("A/Data"), runtime()).state(), State::HeldElsewhere);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, 20000)) << shown;
}

TEST_F(LockTest, TheRuntimeFolderIsPrivateOrNone)
{
    {
        ScopedEnv env("XDG_RUNTIME_DIR", QFile::encodeName(runtime()));
        EXPECT_EQ(filbrac::ui::userRuntimeFolder(), runtime());
    }
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("tmp")));
    ScopedEnv tmp("TMPDIR", QFile::encodeName(path("tmp")));
    const QString fallback = path("tmp") + QStringLiteral("/filbrac-runtime-") + QString::number(::geteuid());
    {
        ScopedEnv env("XDG_RUNTIME_DIR", std::nullopt);
        EXPECT_EQ(filbrac::ui::userRuntimeFolder(), fallback);
        EXPECT_FALSE(QFileInfo(fallback).permissions().testAnyFlags(QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                                    | QFile::ExeOther));
    }
    {
        // A runtime folder others can enter is not used.
        ASSERT_EQ(::chmod(QFile::encodeName(runtime()).constData(), 0755), 0);
        ScopedEnv env("XDG_RUNTIME_DIR", QFile::encodeName(runtime()));
        EXPECT_EQ(filbrac::ui::userRuntimeFolder(), fallback);
    }
    EXPECT_EQ(DataFolderLock(path("A/Data"), QString()).state(), State::Unavailable);
}

TEST_F(LockTest, BringingToTheFrontUndoesTheMinimisedState)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.setWindowState(Qt::WindowMinimized);
    filbrac::ui::bringToFront(&window);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());

    QWidget hidden;
    filbrac::ui::bringToFront(&hidden);
    EXPECT_FALSE(hidden.isVisible()) << "a window not shown yet stays hidden";
}

// The program itself, on Qt's offscreen platform: a copy per program folder
// (the Data folder beside the executable), a private runtime folder.
class ProgramStarts : public LockTest {
protected:
    void SetUp() override
    {
        LockTest::SetUp();
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("home")));
        for (const char* folder : {"A", "B"}) {
            const QString dir = path(folder);
            ASSERT_TRUE(QFile::copy(QStringLiteral(FILBRAC_PROGRAM), dir + QStringLiteral("/filbrac")));
            for (const char* name : {"Categories.xml", "Produits.xml", "Courses.xml"})
                ASSERT_TRUE(QFile::copy(QStringLiteral(FILBRAC_TEST_DATA "/Data/") + QString::fromUtf8(name),
                                        dir + QStringLiteral("/Data/") + QString::fromUtf8(name)));
        }
    }
    void TearDown() override
    {
        for (auto& p : started) {
            p->kill();
            p->waitForFinished(30000);
        }
    }
    QProcess* startIn(const char* folder)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(path(folder));
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(path(folder) + QStringLiteral("/filbrac"), {});
        EXPECT_TRUE(process->waitForStarted(30000));
        started.push_back(std::move(process));
        return started.back().get();
    }
    // Waits until the copy in `folder` listens for later copies.
    bool listening(const char* folder) const
    {
        const QString socket = socketOf(path(folder) + QStringLiteral("/Data"));
        for (int i = 0; i < 1200 && !QFileInfo(socket).exists(); ++i)
            QTest::qWait(50);
        return QFileInfo(socket).exists();
    }
    // Waits until something listens on `socket` (a file left by a crash refuses connections).
    static bool accepting(const QString& socket, int tries = 1200)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(socket);
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        for (int i = 0; i < tries; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
            if (connected)
                return true;
            if (i + 1 < tries)
                QTest::qWait(50);
        }
        return false;
    }
    static bool endsWithCodeZero(QProcess* p)
    {
        return p->waitForFinished(60000) && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    }

    std::vector<std::unique_ptr<QProcess>> started;
};

TEST_F(ProgramStarts, ASecondStartOnTheSameDataFolderEndsAtOnceAnotherFolderRunsSideBySide)
{
    QProcess* first = startIn("A");
    ASSERT_TRUE(listening("A"));

    EXPECT_TRUE(endsWithCodeZero(startIn("A")));
    EXPECT_EQ(first->state(), QProcess::Running);

    QProcess* other = startIn("B");
    ASSERT_TRUE(listening("B"));
    EXPECT_EQ(other->state(), QProcess::Running);
    EXPECT_EQ(first->state(), QProcess::Running);

    // A copy that crashed leaves its lock file and socket behind: the next start takes them.
    first->kill();
    ASSERT_TRUE(first->waitForFinished(30000));
    ASSERT_TRUE(QFileInfo::exists(socketOf(path("A/Data"))));
    ASSERT_FALSE(accepting(socketOf(path("A/Data")), 1));
    QProcess* next = startIn("A");
    ASSERT_TRUE(accepting(socketOf(path("A/Data")))) << "the start after the crash listens again";
    // A later copy ends only when someone holds the lock: the start after the crash.
    EXPECT_TRUE(endsWithCodeZero(startIn("A")));
    EXPECT_EQ(next->state(), QProcess::Running);
}
