#pragma once
// Shared fixture of the data-aware widget tests: a data store with a temporary
// program folder, French number settings, a shown window with one spare line
// edit to move the focus to, and the error and message boxes captured.
#include "ClientDataSet.h"
#include "ErrorBox.h"
#include "Field.h"
#include "MessageBoxes.h"
#include "Udm.h"
#include "pinned_settings.h"
#include "qt_printers.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace widgettest {

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = std::make_unique<filbrac::data::Tdm>(folder.path().toStdString() + "/");
        filbrac::widgets::setErrorSink([this](const QString&, const QString& text) { errors.push_back(text); });
        filbrac::widgets::setMessageBoxResponder([this](const filbrac::widgets::MessageBoxRequest& request) {
            questions.push_back(request);
            return answer;
        });
        window = std::make_unique<QWidget>();
        layout = new QVBoxLayout(window.get());
        other = new QLineEdit(window.get());
        other->setObjectName("other");
    }

    void TearDown() override
    {
        for (const QPointer<QWidget>& w : adopted)
            if (w && !w->parent())
                delete w.data();
        window.reset();   // widgets leave their links before the store goes
        data.reset();
        filbrac::widgets::setErrorSink(nullptr);
        filbrac::widgets::setMessageBoxResponder(nullptr);
    }

    // A widget made before the test knows whether it will show it: deleted at
    // the end unless show() gave it to the window.
    template <class W>
    W* adopt(W* widget)
    {
        adopted.emplace_back(widget);
        return widget;
    }

    // Adds the widget above the spare line edit, shows the window and waits for it.
    void show(QWidget* widget)
    {
        layout->insertWidget(0, widget);
        layout->addWidget(other);
        window->resize(600, 400);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        widget->setFocus();
        ASSERT_TRUE(widget->hasFocus());
    }

    // Keys go where the focus is, as a user's would.
    static QWidget* focused() { return QApplication::focusWidget(); }
    static void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(focused(), k, mods); }
    static void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClicks(focused(), QString(c));
    }

    void addCategory(const std::string& name)
    {
        data->tcategories.Append();
        data->tcategoriesCategories->setAsString(name);
        data->tcategories.Post();
    }
    void addLine(const std::string& product, const std::string& price, const std::string& quantity)
    {
        data->tcourses.Append();
        data->tcoursesProduits->setAsString(product);
        data->tcoursesPrix->setAsString(price);
        data->tcoursesQte->setAsString(quantity);
        data->tcourses.Post();
    }
    std::string lineText(int row, const filbrac::data::TField* field) const
    {
        return field->displayText(data->tcourses.valueAt(row, *field));
    }

    filbrac::test::PinnedSettings settings;
    QTemporaryDir folder;
    std::unique_ptr<filbrac::data::Tdm> data;
    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
    QLineEdit* other = nullptr;
    std::vector<QPointer<QWidget>> adopted;
    std::vector<QString> errors;
    std::vector<filbrac::widgets::MessageBoxRequest> questions;
    filbrac::widgets::MsgButton answer = filbrac::widgets::MsgButton::Ok;
};

} // namespace widgettest
