#pragma once
// One catalogue editor over a data store of the test's own: a temporary
// program folder (also the working folder) holding a copy of the fixture Data
// folder, French number settings, message boxes answered and error boxes
// recorded by the test. The window is shown (not modally) and active.
#include "Collation.h"
#include "FormatSettings.h"
#include "Udm.h"

#include "DBEdit.h"
#include "DBGrid.h"
#include "ErrorBox.h"
#include "MessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

template <class Window>
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        filbrac::data::setFormatSettings(filbrac::data::FormatSettings::french());
        filbrac::data::setCollationLocale("fr_FR");
        oldCurrent = QDir::currentPath();
        QDir::setCurrent(folder.path());
        QDir(folder.path()).mkpath(QStringLiteral("Data"));
        for (const char* name : {"Categories.xml", "Produits.xml", "Courses.xml"}) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(FILBRAC_TEST_DATA "/Data/") + QString::fromUtf8(name), dataFile(name)));
            QFile(dataFile(name)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        filbrac::widgets::setErrorSink([this](const QString&, const QString& text) { errors.push_back(text); });
        filbrac::widgets::setMessageBoxResponder([this](const filbrac::widgets::MessageBoxRequest& request) {
            questions.push_back(request.title + u'|' + request.text);
            return answer;
        });
        store = std::make_unique<filbrac::data::Tdm>((folder.path() + u'/').toStdString());
        store->DataModuleCreate([](std::exception_ptr error) { std::rethrow_exception(error); });
        filbrac::data::dm = store.get();

        window = std::make_unique<Window>();
        window->bindDataStore(*store);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override
    {
        window.reset();   // the widgets leave their links before the store goes
        filbrac::data::dm = nullptr;
        store.reset();
        filbrac::widgets::setMessageBoxResponder(nullptr);
        filbrac::widgets::setErrorSink(nullptr);
        QDir::setCurrent(oldCurrent);
    }

    QString dataFile(const char* name) const { return folder.path() + QStringLiteral("/Data/") + QString::fromUtf8(name); }
    QByteArray fileBytes(const char* name) const
    {
        QFile f(dataFile(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void makeReadOnly(const char* name) const { QFile(dataFile(name)).setPermissions(QFile::ReadOwner); }

    // The values of one field of a data file, sorted, as the engine reads it back.
    std::vector<std::string> fileColumn(const char* name, const char* field) const
    {
        filbrac::data::Tdm reader((folder.path() + u'/').toStdString());
        filbrac::data::TClientDataSet& table = std::string(name) == "Categories.xml" ? reader.tcategories : reader.tproduits;
        reader.tcategories.setActive(false);   // the products file read whole, not one category's
        table.LoadFromFile(dataFile(name).toStdString());
        std::vector<std::string> values = columnOf(table, field);
        std::sort(values.begin(), values.end());
        return values;
    }
    // The values of one field over the rows a grid shows (a pending new row included), in order.
    static std::vector<std::string> columnOf(const filbrac::data::TClientDataSet& table, const char* field)
    {
        std::vector<std::string> values;
        const filbrac::data::TField* f = table.FindField(field);
        for (int row = 0; row < table.displayRowCount(); ++row)
            values.push_back(f->displayText(table.valueAt(row, *f)));
        return values;
    }

    // Keys go where the focus is, as a user's would.
    static QWidget* focused() { return QApplication::focusWidget(); }
    static void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(focused(), k, mods); }
    static void type(const QString& text)
    {
        for (const QChar c : text) {
            if (c.unicode() > 0xff)   // beyond what QTest maps to keys: the text alone
                QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key_unknown, QString(c), Qt::NoModifier);
            else
                QTest::keyClicks(focused(), QString(c));
        }
    }
    static void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
    static void clickCell(filbrac::widgets::TDBGrid* grid, int row, int column = 0)
    {
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Replaces an edit box's text by typing, as a user selecting it all would.
    static void retype(filbrac::widgets::TDBEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        type(text);
    }

    QTemporaryDir folder;
    QString oldCurrent;
    std::unique_ptr<filbrac::data::Tdm> store;
    std::unique_ptr<Window> window;
    std::vector<QString> errors;
    std::vector<QString> questions;
    filbrac::widgets::MsgButton answer = filbrac::widgets::MsgButton::Yes;
};

// Readable QString values in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE
