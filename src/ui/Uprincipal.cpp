#include "Uprincipal.h"

#include "FieldLayout.h"
#include "FormatSettings.h"
#include "NumberText.h"
#include "Udm.h"

#include "ListTransfer.h"
#include "OtherComputerQuestions.h"
#include "Uapropos.h"
#include "Uparametres.h"
#include "Urestauration.h"
#include "Usaisiecategories.h"
#include "Usaisieproduits.h"

#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "EtchedGroupBox.h"
#include "ErrorBox.h"
#include "MessageBoxes.h"
#include "Pictures.h"
#include "TilePanel.h"
#include "TitleBar.h"
#include "Ureport.h"
#include "WindowLayout.h"
#include "WrappedButton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <cstdint>
#include <functional>
#include <limits>
#include <variant>

using namespace filbrac::report;

namespace filbrac::ui {

using namespace filbrac::widgets;

Tfrmprincipal* frmprincipal = nullptr;

namespace {

const QString reminderText = QStringLiteral("Inscrire la quantit\u00e9 avant d'enregistrer ! ");

// Before the program ends: a table holding changes that no write has reached
// (text still being typed included) is written or left on the user's word.
// False when the user keeps the program running.
bool writtenOrLeft(filbrac::data::TClientDataSet& table, const QString& question, const std::function<void()>& write)
{
    table.UpdateRecord();
    if (!table.HasUnwrittenChanges())
        return true;
    switch (messageDlg(QStringLiteral("Confirmer"), question, {MsgButton::Yes, MsgButton::No, MsgButton::Cancel})) {
    case MsgButton::Yes:
        try {
            write();
        } catch (...) {
            // What failed came after the file had everything (the list's
            // total): it is told, and the program may end all the same.
            if (table.HasUnwrittenChanges())
                throw;
            showError(std::current_exception());
        }
        return true;
    case MsgButton::No:
        return true;
    default:
        return false;
    }
}

} // namespace

Tfrmprincipal::Tfrmprincipal(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Filbrac 1.0"));
    setFixedSize(844, 767);
    applyWindowLook(this);
    setTitleBarButtons(this, TitleBarButtons::MinimiseAndClose);

    // Created container by container in the window's tab order, so that the
    // category chooser comes first in the focus chain.
    createSelection();
    createSideColumn();
    createList();
    configureGrids();
    arrangeTabOrder();
    bindButtons();
}

void Tfrmprincipal::createSelection()
{
    GroupBox1 = makeGroupBox(this, QStringLiteral("  S\u00e9lection des articles  "), {12, 8, 561, 289});
    DBLookupComboBox1 = new TDBLookupComboBox(GroupBox1);
    DBLookupComboBox1->setGeometry(20, 54, 201, 26);
    Button3 = new WrappedButton(QStringLiteral("Ajouter \u00e0 ma liste de courses"), GroupBox1);
    Button3->setGeometry(432, 151, 105, 86);
    Button3->setAutoDefault(false);
    pressOnReturn(Button3);
    nameAfterCaption(Button3, Button3->text());
    Label1 = makeLabel(GroupBox1, QStringLiteral("Cat\u00e9gories : "), {20, 30}, blueText, true, true);
    Label2 = makeLabel(GroupBox1, QStringLiteral("Articles : "), {20, 91}, blueText, true, true);
    Panel1 = makePanel(GroupBox1, {20, 113, 393, 161}, false);
    DBGrid2 = new TDBGrid(Panel1);
    Panel1->place(DBGrid2, {0, 0, 389, 157});
    nameAfterLabel(DBLookupComboBox1, Label1);
    nameAfterLabel(DBGrid2, Label2);
    BitBtn1 = makePictureButton(GroupBox1, QStringLiteral(" Infos"), infoPicture, {277, 56, 108, 25});
    BitBtn1->setCursor(Qt::PointingHandCursor);
    BitBtn1->setToolTip(QStringLiteral("A lire pour commencer !"));
    BitBtn2 = makePictureButton(GroupBox1, QStringLiteral(" A propos"), helpPicture, {424, 56, 113, 25});
}

void Tfrmprincipal::createSideColumn()
{
    Panel3 = makePanel(this, {592, 24, 233, 113}, true);
    Button1 = makeButton(Panel3, QStringLiteral("Liste des cat\u00e9gories"), {26, 19, 180, 25});
    Button2 = makeButton(Panel3, QStringLiteral("Liste des articles"), {26, 62, 180, 25});
    Image1 = makePicture(this, trolleyPicture, {592, 168, 233, 192}, QStringLiteral("Caddie de courses"));
    Image2 = makePicture(this, bannerPicture, {592, 680, 233, 65}, QStringLiteral("Filbrac"));
}

void Tfrmprincipal::createList()
{
    GroupBox2 = makeGroupBox(this, QStringLiteral("  Ma liste de courses  "), {12, 312, 561, 441});
    Panel4 = makePanel(GroupBox2, {20, 40, 519, 313}, false);
    DBGrid1 = new TDBGrid(Panel4);
    Panel4->place(DBGrid1, {0, 0, 515, 309});
    nameAfterCaption(DBGrid1, GroupBox2->title());
    Button4 = makeButton(GroupBox2, QStringLiteral("Modifier"), {20, 394, 110, 25});
    Button5 = makeButton(GroupBox2, QStringLiteral("Enregistrer"), {154, 394, 110, 25});
    Button6 = makeButton(GroupBox2, QStringLiteral("Supprimer"), {291, 393, 110, 25});
    Button7 = makeButton(GroupBox2, QString(), {38, 363, 110, 25});
    Button7->hide();
    Button12 = makeButton(GroupBox2, QStringLiteral("Effacer la liste"), {429, 392, 110, 25});
    Label6 = makeLabel(GroupBox2, QString(), {213, 16}, redText, true, true);
    Label3 = makeLabel(GroupBox2, QStringLiteral("Montant total : "), {312, 359}, blueText, true, true);
    Label4 = makeLabel(GroupBox2, QString(), {442, 359}, redText, true, false);

    // Panels 2 and 5 come after the list in the window's tab order.
    Panel2 = makePanel(this, {592, 392, 233, 121}, true);
    Button8 = makeButton(Panel2, QStringLiteral("Sauvegarde des donn\u00e9es"), {24, 24, 180, 25});
    Button9 = makeButton(Panel2, QStringLiteral("Restauration des donn\u00e9es"), {24, 64, 180, 25});
    Panel5 = makePanel(this, {592, 548, 233, 111}, true);
    Button10 = makeButton(Panel5, QStringLiteral("Imprimer la liste"), {24, 24, 180, 25});
    Button11 = makeButton(Panel5, QStringLiteral("Quitter le programme"), {24, 63, 180, 25});
}

void Tfrmprincipal::configureGrids()
{
    DBGrid2->setBorder(false);
    DBGrid2->setOptions(TGridOptions(dgEditing) | dgColumnResize | dgTabs | dgConfirmDelete | dgCancelOnExit
                        | dgTitleClick | dgTitleHotTrack);
    TColumn product;
    product.fieldName = QStringLiteral("Produits");
    product.width = 270;
    TColumn price;
    price.fieldName = QStringLiteral("Prix");
    price.width = 94;
    DBGrid2->setColumns({product, price});

    DBGrid1->setBorder(false);
    DBGrid1->setOptions(TGridOptions(dgEditing) | dgTitles | dgColumnResize | dgTabs | dgConfirmDelete
                        | dgCancelOnExit | dgTitleClick | dgTitleHotTrack);
    const QFont titleFont = styledFont(font(), true, true);
    auto column = [&](const char* field, const QString& title, Qt::Alignment alignment, int width) {
        TColumn c;
        c.fieldName = QString::fromLatin1(field);
        c.titleCaption = title;
        c.titleAlignment = alignment;
        c.titleFont = titleFont;
        c.titleColor = blueText;
        c.width = width;
        c.alignment = alignment;
        return c;
    };
    TColumn articles = column("Produits", QStringLiteral("Articles"), Qt::AlignLeft, 270);
    articles.alignment.reset();
    articles.font = font();
    articles.color = QColor(Qt::black);
    DBGrid1->setColumns({articles,
                         column("Prix", QString(), Qt::AlignHCenter, -1),
                         column("Qte", QString(), Qt::AlignHCenter, 40),
                         column("Prix_Total", QStringLiteral("Total"), Qt::AlignHCenter, 94)});
}

void Tfrmprincipal::arrangeTabOrder()
{
    // Window: GroupBox1, Panel3, GroupBox2, Panel2, Panel5; then within each.
    setTabChain({DBLookupComboBox1, Button3, DBGrid2, BitBtn1, BitBtn2,   // GroupBox1
                 Button1, Button2,                                       // Panel3
                 DBGrid1, Button4, Button5, Button6, Button7, Button12,  // GroupBox2
                 Button8, Button9,                                       // Panel2
                 Button10, Button11});                                   // Panel5
}

void Tfrmprincipal::bindButtons()
{
    auto bind = [this](QPushButton* button, void (Tfrmprincipal::*handler)()) { connectGuarded(button, this, handler); };
    bind(Button3, &Tfrmprincipal::Button3Click);
    bind(BitBtn1, &Tfrmprincipal::BitBtn1Click);
    bind(BitBtn2, &Tfrmprincipal::BitBtn2Click);
    bind(Button1, &Tfrmprincipal::Button1Click);
    bind(Button2, &Tfrmprincipal::Button2Click);
    bind(Button4, &Tfrmprincipal::Button4Click);
    bind(Button5, &Tfrmprincipal::Button5Click);
    bind(Button6, &Tfrmprincipal::Button6Click);
    bind(Button7, &Tfrmprincipal::Button7Click);
    bind(Button12, &Tfrmprincipal::Button12Click);
    bind(Button8, &Tfrmprincipal::Button8Click);
    bind(Button9, &Tfrmprincipal::Button9Click);
    bind(Button10, &Tfrmprincipal::Button10Click);
    bind(Button11, &Tfrmprincipal::Button11Click);
}

// --- start-up hooks --------------------------------------------------------------

void Tfrmprincipal::FormCreate()
{
    setAutoSizeText(Label6, QString());
}

void Tfrmprincipal::bindDataStore(filbrac::data::Tdm& store)
{
    m_dm = &store;
    DBLookupComboBox1->setListSource(&m_dm->dscategories);
    DBLookupComboBox1->setListField(QStringLiteral("Categories"));
    DBLookupComboBox1->setKeyField(QStringLiteral("Categories"));
    DBGrid2->setDataSource(&m_dm->dsproduits);
    DBGrid1->setDataSource(&m_dm->dscourses);
    installListTransfer(*this, store);
}

void Tfrmprincipal::FormShow()
{
    Button7Click();
}

// --- the list --------------------------------------------------------------------

void Tfrmprincipal::Button3Click()
{
    filbrac::data::TClientDataSet& list = m_dm->tcourses;
    const filbrac::data::TClientDataSet& products = m_dm->tproduits;
    // By position and as text, once the products' fields are known to be the list's first ones.
    filbrac::data::requireLeadingFields(products, list);
    list.Append();
    const auto& from = products.Fields();
    const auto& to = list.Fields();
    for (std::size_t i = 0; i < from.size(); ++i)
        to[i]->setAsString(from[i]->AsString());
    list.Post();
    DBGrid1->editField(m_dm->tcoursesQte);
    setAutoSizeText(Label6, reminderText);
}

void Tfrmprincipal::Button4Click()
{
    m_dm->tcourses.Edit();
}

void Tfrmprincipal::Button5Click()
{
    m_dm->tcourses.Post();
    writeList();
}

void Tfrmprincipal::writeList()
{
    // The total is only shown: a line whose total has no amount must not
    // keep every line from the file, so the list is written all the same and
    // that line named afterwards.
    try {
        Button7Click();
    } catch (const filbrac::data::DatabaseError&) {
    }
    writeTableFile(m_dm->tcourses, m_dm->dataFilePath("Courses.xml"));
    setAutoSizeText(Label6, QString());
    // The save may have merged another computer's lines in.
    try {
        Button7Click();
    } catch (const filbrac::data::DatabaseError& e) {
        const int line = lineWithoutTotal();
        const std::string where = line < 0 ? std::string("son total ne peut pas \u00eatre calcul\u00e9")
                                            : "la ligne " + std::to_string(line + 1) + " ("
                                                  + m_dm->tcoursesProduits->displayText(
                                                      m_dm->tcourses.valueAt(line, *m_dm->tcoursesProduits))
                                                  + ") n'a pas de total";
        throw filbrac::data::DatabaseError("La liste a \u00e9t\u00e9 enregistr\u00e9e, mais " + where + " : " + e.what());
    }
}

int Tfrmprincipal::lineWithoutTotal() const
{
    const filbrac::data::TClientDataSet& list = m_dm->tcourses;
    for (int row = 0; row < list.RecordCount(); ++row) {
        const filbrac::data::Value total = list.valueAt(row, *m_dm->tcoursesPrix_Total);
        const double* value = std::get_if<double>(&total);
        if (!filbrac::data::currencyAmount(value ? *value : 0.0))
            return row;
    }
    return -1;
}

void Tfrmprincipal::Button6Click()
{
    if (confirm(QStringLiteral("Voluez-vous vraiment suppimer cette ligne ?")))
        m_dm->tcourses.Delete();
    else
        m_dm->tcourses.Cancel();
    Button7Click();
}

void Tfrmprincipal::Button12Click()
{
    if (confirm(QStringLiteral("voulez-vous vraiment effacer cette liste ?"))) {
        m_dm->tcourses.CheckBrowseMode();
        m_dm->tcourses.EmptyDataSet();
    } else {
        m_dm->tcourses.Cancel();
    }
    Button7Click();
    writeTableFile(m_dm->tcourses, m_dm->dataFilePath("Courses.xml"));
    Button7Click();
}

void Tfrmprincipal::listChangedElsewhere()
{
    filbrac::data::TClientDataSet& list = m_dm->tcourses;
    if (!list.Active() || list.State() != filbrac::data::DataSetState::dsBrowse)
        return;
    const int line = list.RecNo();
    Button7Click();
    list.setRecNo(line);
}

void Tfrmprincipal::Button7Click()
{
    filbrac::data::TClientDataSet& list = m_dm->tcourses;
    const filbrac::data::TField& lineTotal = *m_dm->tcoursesPrix_Total;
    list.First();
    // The lines are read by position rather than by stepping the cursor through
    // them: each step would repaint the bound grid, which on a long list costs
    // far more than the sum. The cursor then ends where such a walk would.
    // Summed wider than the amount itself: only the final sum must fit in it.
    __int128 sum = 0;
    const int lines = list.RecordCount();
    for (int row = 0; row < lines; ++row) {
        const filbrac::data::Value total = list.valueAt(row, lineTotal);
        const double* value = std::get_if<double>(&total);
        const auto amount = filbrac::data::currencyAmount(value ? *value : 0.0);
        if (!amount) {
            // No figure rather than a wrong one; the walk stops on the line at fault.
            setAutoSizeText(Label4, QString());
            list.MoveBy(row);
            throw lineTotal.numberError(lineTotal.AsString());
        }
        sum += *amount;
    }
    list.Last();   // on the last line, end of table reached
    const char separator = filbrac::data::formatSettings().decimalSeparator;
    if (sum > std::numeric_limits<std::int64_t>::max() || sum < std::numeric_limits<std::int64_t>::min()) {
        setAutoSizeText(Label4, QString());
        throw lineTotal.numberError(filbrac::data::formatGeneral(double(sum) / 10000.0, separator));
    }
    const std::string text = filbrac::data::formatHashZeroPointZeroZero(double(std::int64_t(sum)) / 10000.0, separator);
    setAutoSizeText(Label4, QString::fromStdString(text) + QStringLiteral(" \u20ac"));
}

// --- the other windows -------------------------------------------------------------

void Tfrmprincipal::BitBtn1Click()
{
    information(QStringLiteral("S\u00e9lectionnez la cat\u00e9gorie pour voir les articles. Ensuite s\u00e9lectionnez "
                               "l'article dans le tableau. Puis cliquez sur le bouton \u00e0 droite pour l'ajouter "
                               "\u00e0 la liste"));
}

void Tfrmprincipal::BitBtn2Click()
{
    frmapropos->exec();
}

void Tfrmprincipal::Button1Click()
{
    frmsaisiecategories->exec();
}

void Tfrmprincipal::Button2Click()
{
    frmsaisieproduits->exec();
}

void Tfrmprincipal::Button8Click()
{
    frmsauvegarde->exec();
}

void Tfrmprincipal::Button9Click()
{
    // A restore loads the list again from its file: the total follows it.
    const QMetaObject::Connection reloaded =
        connect(frmrestauration, &Tfrmrestauration::tablesReloaded, this, guardedHandler(this, &Tfrmprincipal::Button7Click));
    frmrestauration->exec();
    disconnect(reloaded);
}

void Tfrmprincipal::Button10Click()
{
    frmreport->RLReport1->Preview();
}

void Tfrmprincipal::Button11Click()
{
    close();
}

// --- the end of the program ----------------------------------------------------------

void Tfrmprincipal::FormCloseQuery(bool& CanClose)
{
    if (!m_dm)
        return;
    // The list's pending line is ended as a save ends it (posted when
    // changed, dropped when untouched): "Enregistrer" itself would refuse a
    // list that is not being edited, as after a deletion.
    CanClose = writtenOrLeft(m_dm->tcourses, QStringLiteral("Enregistrer les modifications de la liste de courses ?"),
                             [this] { writeList(); })
        && writtenOrLeft(m_dm->tproduits, QStringLiteral("Enregistrer les modifications de la liste des articles ?"),
                         [this] { writeTableFile(m_dm->tproduits, m_dm->dataFilePath("Produits.xml")); })
        // Categories hold unwritten changes when the category editor was left
        // without its write (the write failed).
        && writtenOrLeft(m_dm->tcategories,
                         QStringLiteral("Enregistrer les modifications de la liste des cat\u00e9gories ?"),
                         [this] { writeTableFile(m_dm->tcategories, m_dm->dataFilePath("Categories.xml")); });
}

void Tfrmprincipal::closeEvent(QCloseEvent* event)
{
    bool canClose = false;
    guarded([&] {
        bool answer = true;
        FormCloseQuery(answer);
        canClose = answer;
    });
    if (!canClose) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    QCoreApplication::quit();
}

} // namespace filbrac::ui
