// A 20 MiB text in the data files: the windows draw only what can show, so
// the main window paints and answers a click, and the value stays whole.
#include "mainwindow_test_support.h"

#include "ShownText.h"

#include <QAbstractItemView>


namespace {

const std::string kLongName = [] {
    std::string name;
    name.reserve(20u << 20);
    while (name.size() < (20u << 20))
        name += "Abricots secs ";
    return name;
}();

std::string fields(bool withQuantity)
{
    return "<FIELD attrname=\"Categories\" fieldtype=\"string\" WIDTH=\"30\"/>"
           "<FIELD attrname=\"Produits\" fieldtype=\"string\" WIDTH=\"50\"/>"
           "<FIELD attrname=\"Prix\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
           + std::string(withQuantity ? "<FIELD attrname=\"Qte\" fieldtype=\"r8\"/>" : "");
}

void writeFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

const std::string kHead = "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";

class LongTexts : public MainWindowTest {
protected:
    // The long name as a category (last in the lookup list), as a product of
    // the first category, and as a line of the list.
    void writeLongNames()
    {
        writeFile(dataFile("Categories.xml"),
                  kHead + "<FIELD attrname=\"Categories\" fieldtype=\"string\" WIDTH=\"30\"/></FIELDS><PARAMS/></METADATA>"
                          "<ROWDATA><ROW Categories=\"Boissons\"/><ROW Categories=\"Z" + kLongName
                      + "\"/></ROWDATA></DATAPACKET>");
        writeFile(dataFile("Produits.xml"),
                  kHead + fields(false) + "</FIELDS><PARAMS/></METADATA><ROWDATA>"
                      "<ROW Categories=\"Boissons\" Produits=\"" + kLongName + "\" Prix=\"0.5\"/>"
                      "<ROW Categories=\"Boissons\" Produits=\"Eau\" Prix=\"0.5\"/></ROWDATA></DATAPACKET>");
        writeFile(dataFile("Courses.xml"),
                  kHead + fields(true) + "</FIELDS><PARAMS/></METADATA><ROWDATA>"
                      "<ROW Categories=\"Boissons\" Produits=\"" + kLongName + "\" Prix=\"0.5\" Qte=\"2\"/>"
                      "</ROWDATA></DATAPACKET>");
    }
};

} // namespace

TEST_F(LongTexts, TheMainWindowPaintsAndAnswersAClickWithTheValueWhole)
{
    writeLongNames();
    start();
    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    auto* w = frmprincipal;
    (void)w->grab(); // every control painted once

    // The lookup list opened on the long category, painted.
    w->DBLookupComboBox1->showPopup();
    QAbstractItemView* popup = w->DBLookupComboBox1->view();
    ASSERT_TRUE(popup->isVisible());
    (void)popup->window()->grab();
    w->DBLookupComboBox1->hidePopup();

    // What the controls lay out: the first characters only.
    const QString shown = QString::fromStdString(kLongName.substr(0, filbrac::widgets::kShownCharacters));
    EXPECT_EQ(w->DBGrid2->model()->index(0, 0).data().toString(), shown);
    EXPECT_EQ(w->DBLookupComboBox1->itemText(1), u'Z' + shown.left(shown.size() - 1));

    // A click on the product grid's second row moves the table there.
    ASSERT_EQ(w->DBGrid2->model()->rowCount(), 2);
    const QRect second = w->DBGrid2->visualRect(w->DBGrid2->model()->index(1, 0));
    QTest::mouseClick(w->DBGrid2->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(filbrac::data::dm->tproduitsProduits->AsString(), "Eau");
    (void)w->grab();

    // The values are whole in the tables and in the file a save writes.
    filbrac::data::dm->tproduits.First();
    EXPECT_EQ(filbrac::data::dm->tproduitsProduits->AsString(), kLongName);
    filbrac::data::dm->tcourses.First();
    EXPECT_EQ(filbrac::data::dm->tcoursesProduits->AsString(), kLongName);
    filbrac::data::dm->tcourses.SaveToFile(dataFile("Courses.xml").toStdString());
    EXPECT_NE(fileBytes("Courses.xml").indexOf(QByteArray::fromStdString("Produits=\"" + kLongName + "\"")), -1);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? std::string() : errors.front().toStdString());
}
