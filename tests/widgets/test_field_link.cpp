// The binding every data-aware widget holds: whose reports reach it, the mark
// on the reports of its own start of editing, a source that goes first, and
// which focus moves count as leaving the widget.
#include "widget_test_support.h"

#include "DataSource.h"
#include "FieldLink.h"

#include <QApplication>

#include <stdexcept>

using filbrac::data::DataSetState;
using filbrac::data::TDataSource;
using filbrac::widgets::FieldLink;

namespace {

class FieldLinkTest : public widgettest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        owner = new QWidget(window.get());
        link = std::make_unique<FieldLink>(owner);
    }
    void TearDown() override
    {
        link.reset();
        WidgetTest::TearDown();
    }

    // Hooks that count every report and note whether it came from the
    // link's own start of editing.
    void countReports()
    {
        FieldLink::Hooks hooks;
        auto note = [this] {
            ++reports;
            if (link->startingEdit())
                ++reportsWhileStarting;
        };
        hooks.dataSetChanged = note;
        hooks.dataSetScrolled = [note](int) { note(); };
        hooks.recordChanged = [note](filbrac::data::TField*) { note(); };
        hooks.editingChanged = note;
        hooks.activeChanged = note;
        hooks.focusLeft = [this] { ++leaves; };
        link->setHooks(std::move(hooks));
    }

    QWidget* owner = nullptr;
    std::unique_ptr<FieldLink> link;
    int reports = 0;
    int reportsWhileStarting = 0;
    int leaves = 0;
};

TEST_F(FieldLinkTest, OnlyTheCurrentSourceReportsAndFieldsAreFoundByName)
{
    countReports();
    EXPECT_EQ(link->dataSet(), nullptr);
    EXPECT_EQ(link->findField("Categories"), nullptr);

    EXPECT_TRUE(link->setSource(&data->dscategories));
    EXPECT_FALSE(link->setSource(&data->dscategories));
    EXPECT_EQ(link->dataSet(), &data->tcategories);
    EXPECT_EQ(link->findField("Categories"), data->tcategoriesCategories);
    EXPECT_EQ(link->findField("Nowhere"), nullptr);
    addCategory("Fruits");
    EXPECT_GT(reports, 0);

    EXPECT_TRUE(link->setSource(nullptr));
    const int before = reports;
    addCategory("L\u00e9gumes");
    EXPECT_EQ(reports, before);
}

TEST_F(FieldLinkTest, ReportsOfItsOwnStartOfEditingAreMarked)
{
    countReports();
    EXPECT_FALSE(link->startEdit());   // no table
    addCategory("Fruits");
    link->setSource(&data->dscategories);
    reports = 0;

    EXPECT_TRUE(link->startEdit());
    EXPECT_EQ(data->tcategories.State(), DataSetState::dsEdit);
    EXPECT_TRUE(link->tableEditing());
    EXPECT_GT(reportsWhileStarting, 0);
    EXPECT_EQ(reportsWhileStarting, reports);
    EXPECT_FALSE(link->startingEdit());

    // Already editing: nothing is started again.
    EXPECT_TRUE(link->startEdit());
    EXPECT_EQ(reportsWhileStarting, reports);

    // Reports that do not come from the link's start are not marked.
    data->tcategories.Cancel();
    EXPECT_GT(reports, reportsWhileStarting);
}

TEST_F(FieldLinkTest, ARefusedStartIsThrownAndLeavesNoMark)
{
    countReports();
    link->setSource(&data->dscategories);
    data->tcategories.setActive(false);
    EXPECT_ANY_THROW(link->startEdit());
    EXPECT_FALSE(link->startingEdit());
    EXPECT_FALSE(link->tableEditing());
}

TEST_F(FieldLinkTest, ASourceThatGoesFirstIsForgottenBeforeTheWidgetHears)
{
    auto source = std::make_unique<TDataSource>();
    source->setDataSet(&data->tcategories);
    FieldLink::Hooks hooks;
    bool forgotten = false;
    hooks.sourceDestroyed = [&] { forgotten = link->source() == nullptr; };
    link->setHooks(std::move(hooks));
    link->setSource(source.get());

    source.reset();
    EXPECT_TRUE(forgotten);
    EXPECT_EQ(link->dataSet(), nullptr);
    addCategory("Fruits");   // the table no longer reaches the link
}

TEST_F(FieldLinkTest, AFocusControlAlreadyHandledIsLeftAlone)
{
    link->setSource(&data->dscategories);
    int asked = 0;
    FieldLink::Hooks hooks;
    hooks.focusField = [&](filbrac::data::TField* field) {
        ++asked;
        return field == data->tcategoriesCategories;
    };
    link->setHooks(std::move(hooks));
    data->tcategoriesCategories->FocusControl();
    EXPECT_EQ(asked, 1);

    auto second = std::make_unique<FieldLink>(owner);
    int secondAsked = 0;
    FieldLink::Hooks secondHooks;
    secondHooks.focusField = [&](filbrac::data::TField*) { return ++secondAsked, true; };
    second->setHooks(std::move(secondHooks));
    second->setSource(&data->dscategories);
    data->tcategoriesCategories->FocusControl();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(secondAsked, 0);   // the first link took it
}

TEST_F(FieldLinkTest, LeavingMeansForAnotherControlOfTheSameWindow)
{
    countReports();
    auto* inner = new QWidget(owner);
    QWidget elsewhere;   // another window
    const struct {
        const char* name;
        QWidget* old;
        QWidget* now;
        bool leaves;
    } cases[] = {
        {"owner to another control", owner, other, true},
        {"a control inside the owner to another control", inner, other, true},
        {"within the owner", owner, inner, false},
        {"into the owner", other, owner, false},
        {"to another window", owner, &elsewhere, false},
        {"to nothing", owner, nullptr, false},
        {"between other controls", other, window.get(), false},
    };
    for (const auto& c : cases) {
        leaves = 0;
        emit qApp->focusChanged(c.old, c.now);
        EXPECT_EQ(leaves, c.leaves ? 1 : 0) << c.name;
    }

    // Without a hook for it, a move away is not watched (nor an empty hook called).
    link->setHooks({});
    emit qApp->focusChanged(owner, other);
}

} // namespace
