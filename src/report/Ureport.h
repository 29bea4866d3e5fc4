#pragma once
// The report host: never shown itself; it carries the shopping-list report
// RLReport1, one line per row of the list table: quantity, product, unit price.
#include "ReportComponents.h"

#include <QWidget>

#include <memory>

namespace filbrac::data {
class Tdm;
}

namespace filbrac::report {

class Tfrmreport : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmreport(QWidget* parent = nullptr);
    ~Tfrmreport() override;

    // Binds the report and its texts to the list of `store`.
    void bindDataStore(filbrac::data::Tdm& store);

    filbrac::report::TRLReport* RLReport1 = nullptr;
    filbrac::report::TRLBand* RLBand2 = nullptr;
    filbrac::report::TRLDBText* RLDBText1 = nullptr;   // Produits
    filbrac::report::TRLDBText* RLDBText2 = nullptr;   // Qte
    filbrac::report::TRLDBText* RLDBText3 = nullptr;   // Prix

private:
    std::unique_ptr<filbrac::report::TRLReport> m_report;
    std::unique_ptr<filbrac::report::TRLBand> m_band;
    std::unique_ptr<filbrac::report::TRLDBText> m_texts[3];
};

extern Tfrmreport* frmreport;

} // namespace filbrac::report
