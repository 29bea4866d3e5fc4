/*
 * Gives each report test a report form on a data store of its own and keeps what the user would
 * have been shown. SetUp first fixes the number formats, collation and language, which are set
 * through global functions, then builds the store, binds the host to it and redirects the boxes
 * into lists. Tests fill the shopping list with addLine or addLines, work through report() and
 * look at the previews, errors and notices. TearDown takes the host down before the store it is
 * bound to.
 */
#pragma once
// A report host bound to a data store of the test's own: French number
// settings and report texts, a temporary program folder, error and message
// boxes captured, and every preview closed at the end.
#include "Collation.h"
#include "FormatSettings.h"
#include "Udm.h"

#include "ErrorBox.h"
#include "MessageBoxes.h"
#include "PreparedPages.h"
#include "PreviewWindow.h"
#include "ReportTexts.h"
#include "Ureport.h"

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace filbrac::report;

namespace reporttest {

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here leaves SetUp before the store is built on a path that does not
        // exist.
        ASSERT_TRUE(folder.isValid());
        filbrac::data::setFormatSettings(filbrac::data::FormatSettings::french());
        filbrac::data::setCollationLocale("fr_FR");
        filbrac::report::setReportLanguage(QLocale(QLocale::French, QLocale::France));
        // The preview remembers state beyond one window, so without this a test could depend on
        // the one run before it.
        filbrac::report::PreviewWindow::resetRememberedState();
        data = std::make_unique<filbrac::data::Tdm>(folder.path().toStdString() + "/");
        host = std::make_unique<Tfrmreport>();
        host->bindDataStore(*data);
        filbrac::widgets::setErrorSink([this](const QString&, const QString& text) { errors.push_back(text); });
        // The request is answered with Ok at once, so no box waits for a click that never comes in
        // a test run.
        filbrac::widgets::setMessageBoxResponder([this](const filbrac::widgets::MessageBoxRequest& request) {
            notices.push_back(request.text);
            return filbrac::widgets::MsgButton::Ok;
        });
    }

    void TearDown() override
    {
        host.reset();   // closes the previews still open
        data.reset();
        // Both handlers captured this fixture, so they must be removed before it is destroyed.
        filbrac::widgets::setErrorSink(nullptr);
        filbrac::widgets::setMessageBoxResponder(nullptr);
    }

    filbrac::report::TRLReport& report() { return *host->RLReport1; }

    // A missing price or quantity is not assigned at all, which differs from passing 0.
    void addLine(const std::string& product, std::optional<double> price, std::optional<double> quantity)
    {
        data->tcourses.Append();
        data->tcoursesCategories->setAsString("Fruits");
        data->tcoursesProduits->setAsString(product);
        if (price)
            data->tcoursesPrix->setAsFloat(*price);
        if (quantity)
            data->tcoursesQte->setAsFloat(*quantity);
        data->tcourses.Post();
    }
    void addLines(int count)
    {
        for (int i = 0; i < count; ++i)
            addLine("Produit " + std::to_string(i + 1), 1.5, i + 1);
    }

    // The newest preview window, or null.
    filbrac::report::PreviewWindow* newestPreview()
    {
        const auto open = report().openPreviews();
        return open.empty() ? nullptr : open.back();
    }

    QTemporaryDir folder;
    std::unique_ptr<filbrac::data::Tdm> data;
    std::unique_ptr<Tfrmreport> host;
    std::vector<QString> errors;
    std::vector<QString> notices;
};

// Lets a window's deferred deletion happen.
inline void processDeletes()
{
    // Deferred deletions are sent by name because processEvents alone does not carry them out when
    // no event loop is running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace reporttest

// gtest finds PrintTo through the namespace of its argument, so it has to stand in the one QString
// is in, which these macros open if Qt was built with one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE
