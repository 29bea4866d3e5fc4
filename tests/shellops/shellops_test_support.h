#pragma once
// Shared pieces of the folder tests: a scratch folder that is also the
// desktop's home (so the trash lands in it), small file helpers, message and
// error boxes answered by the test, and a way to act on a modal dialog once
// it is up.
#include "ErrorBox.h"
#include "MessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace shelltest {

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every entry below `root`: relative path to content ("/" for a folder).
inline std::map<QString, QByteArray> tree(const QString& root)
{
    std::map<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries[info.absoluteFilePath().mid(root.size())] = info.isDir() ? QByteArray("/") : readFile(info.absoluteFilePath());
    }
    return entries;
}

// Runs `action` on the first modal dialog of type D to come up (checked at
// every turn of the event loop, so it also finds one opened from a handler).
template <class D>
void whenShown(std::function<void(D*)> action)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start();
}

class FolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        oldCurrent = QDir::currentPath();
        oldHome = qgetenv("HOME");
        oldDataHome = qgetenv("XDG_DATA_HOME");
        QDir(scratch.path()).mkpath(QStringLiteral("home/.local/share"));
        qputenv("HOME", path("home").toUtf8());
        qputenv("XDG_DATA_HOME", path("home/.local/share").toUtf8());
        filbrac::widgets::setErrorSink([this](const QString&, const QString& text) { errors.push_back(text); });
        filbrac::widgets::setMessageBoxResponder([this](const filbrac::widgets::MessageBoxRequest& request) {
            boxes.push_back(request.title + u'|' + request.text);
            icons.push_back(request.icon);
            defaults.push_back(request.defaultButton);
            return answer;
        });
    }

    void TearDown() override
    {
        filbrac::widgets::setMessageBoxResponder(nullptr);
        filbrac::widgets::setErrorSink(nullptr);
        QDir::setCurrent(oldCurrent);
        qputenv("HOME", oldHome);
        qputenv("XDG_DATA_HOME", oldDataHome);
    }

    QString path(const QString& relative) const { return scratch.path() + u'/' + relative; }
    QString trashed(const QString& name) const { return path("home/.local/share/Trash/files/") + name; }

    template <class D>
    void whenShown(std::function<void(D*)> action)
    {
        shelltest::whenShown<D>(std::move(action));
    }

    QTemporaryDir scratch;
    QString oldCurrent;
    QByteArray oldHome;
    QByteArray oldDataHome;
    std::vector<QString> errors;
    std::vector<QString> boxes;
    std::vector<filbrac::widgets::MsgIcon> icons;
    std::vector<filbrac::widgets::MsgButton> defaults;
    filbrac::widgets::MsgButton answer = filbrac::widgets::MsgButton::Yes;
};

} // namespace shelltest

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE
