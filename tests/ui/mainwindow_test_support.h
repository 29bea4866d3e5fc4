#pragma once
// A running main window over a copy of the fixture Data folder: the program
// folder is a temporary folder that is also the working folder, French number
// settings, message boxes answered and error boxes recorded by the test.
#include "Udm.h"
#include "pinned_settings.h"

#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "ErrorBox.h"
#include "MessageBoxes.h"
#include "Startup.h"
#include "Uprincipal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace filbrac::ui;

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        oldCurrent = QDir::currentPath();
        QDir::setCurrent(folder.path());
        QDir(folder.path()).mkpath(QStringLiteral("Data"));
        for (const char* name : {"Categories.xml", "Produits.xml", "Courses.xml"})
            ASSERT_TRUE(QFile::copy(fixture(name), dataFile(name)));
        for (const char* name : {"Categories.xml", "Produits.xml", "Courses.xml"})
            QFile(dataFile(name)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        filbrac::widgets::setErrorSink([this](const QString&, const QString& text) { errors.push_back(text); });
        filbrac::widgets::setMessageBoxResponder([this](const filbrac::widgets::MessageBoxRequest& request) {
            questions.push_back(request.title + u'|' + request.text);
            return answer;
        });
    }

    void TearDown() override
    {
        objects.reset();
        filbrac::widgets::setMessageBoxResponder(nullptr);
        filbrac::widgets::setErrorSink(nullptr);
        QDir::setCurrent(oldCurrent);
    }

    static QString fixture(const char* name) { return QStringLiteral(FILBRAC_TEST_DATA "/Data/") + QString::fromUtf8(name); }
    QString dataFile(const char* name) const { return folder.path() + QStringLiteral("/Data/") + QString::fromUtf8(name); }
    QByteArray fileBytes(const char* name) const
    {
        QFile f(dataFile(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QByteArray fixtureBytes(const char* name)
    {
        QFile f(fixture(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The visible lines of Courses.xml as the engine reads it back.
    int countLinesInFile() const
    {
        filbrac::data::Tdm reader((folder.path() + u'/').toStdString());
        reader.tcourses.LoadFromFile(dataFile("Courses.xml").toStdString());
        return reader.tcourses.RecordCount();
    }

    // Start-up as the program runs it, the main window shown and active.
    void start()
    {
        objects = std::make_unique<filbrac::ui::ApplicationObjects>((folder.path() + u'/').toStdString());
        objects->showMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frmprincipal));
        QApplication::setActiveWindow(frmprincipal);
        ASSERT_TRUE(QTest::qWaitForWindowActive(frmprincipal));
    }

    // Appends a posted line to the list.
    // Empties the list, then adds one line of apples per (price, quantity).
    template <class Lines>
    static void listOfApples(const Lines& lines)
    {
        filbrac::data::dm->tcourses.EmptyDataSet();
        for (const auto& [price, quantity] : lines)
            addLine("Pommes", price, quantity);
    }

    static void addLine(const char* product, double price, std::optional<double> quantity)
    {
        auto& list = filbrac::data::dm->tcourses;
        list.Append();
        filbrac::data::dm->tcoursesCategories->setAsString("Fruits");
        filbrac::data::dm->tcoursesProduits->setAsString(product);
        filbrac::data::dm->tcoursesPrix->setAsFloat(price);
        if (quantity)
            filbrac::data::dm->tcoursesQte->setAsFloat(*quantity);
        list.Post();
    }

    static QString total() { return frmprincipal->Label4->text(); }
    static QString reminder() { return frmprincipal->Label6->text(); }

    filbrac::test::PinnedSettings settings;
    QTemporaryDir folder;
    QString oldCurrent;
    std::unique_ptr<filbrac::ui::ApplicationObjects> objects;
    std::vector<QString> errors;
    std::vector<QString> questions;
    filbrac::widgets::MsgButton answer = filbrac::widgets::MsgButton::Yes;
};
