/*
 * Builds the shopping-list report in code: a report, its one band and three field texts, owned by
 * this widget and reachable through plain pointers. bindDataStore() must run before a preview, as
 * until then the report has no table and yields one blank page.
 */
#include "Ureport.h"

#include "Udm.h"

namespace filbrac::report {

// Starts null; neither the constructor nor the destructor touches it.
Tfrmreport* frmreport = nullptr;

using namespace filbrac::report;

Tfrmreport::Tfrmreport(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Filbrac 1.0"));
    resize(940, 789);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);

    m_report = std::make_unique<TRLReport>("RLReport1", "frmreport");
    RLReport1 = m_report.get();
    RLReport1->Font = reportFont(13);

    // The detail band fills the width inside the 38 px margins.
    m_band = std::make_unique<TRLBand>("RLBand2", 38, 38, 718, 19);
    RLBand2 = m_band.get();
    RLReport1->Band = RLBand2;

    // Left to right on the page: quantity, product, unit price.
    m_texts[0] = std::make_unique<TRLDBText>("RLDBText2", *RLBand2, 16, 3, 25, 16);
    m_texts[1] = std::make_unique<TRLDBText>("RLDBText1", *RLBand2, 56, 3, 88, 16);
    m_texts[2] = std::make_unique<TRLDBText>("RLDBText3", *RLBand2, 272, 3, 27, 16);
    // The numbers in the names do not follow the array order: RLDBText2 is the first box,
    // RLDBText1 the second.
    RLDBText2 = m_texts[0].get();
    RLDBText1 = m_texts[1].get();
    RLDBText3 = m_texts[2].get();
    RLDBText2->DataField = "Qte";
    RLDBText1->DataField = "Produits";
    RLDBText3->DataField = "Prix";
}

Tfrmreport::~Tfrmreport() = default;

void Tfrmreport::bindDataStore(filbrac::data::Tdm& store)
{
    // Takes the address of a member of `store`, which must therefore outlive its use by the
    // report.
    RLReport1->DataSource = &store.dscourses;
    // The report's source drives the rows, but each text reads its field through its own, so all
    // must be set alike.
    for (TRLDBText* text : {RLDBText1, RLDBText2, RLDBText3})
        text->DataSource = &store.dscourses;
}

} // namespace filbrac::report
