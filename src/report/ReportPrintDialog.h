#pragma once
// Qt's print dialog as the preview opens it. Its page list takes the report's
// form "1;3;5-12" as well as Qt's "1,3,5-12"; a malformed list, or one naming
// no page of the report, goes to the error box and the dialog stays open. The
// chosen pages (odd or even ones only, where asked) are left on the printer as
// a page range, which printPages() follows; the next dialog on that printer
// shows the list again (Qt would show it as one from-to range).
#include <QPrintDialog>

namespace filbrac::report {

class ReportPrintDialog : public QPrintDialog {
    Q_OBJECT
public:
    ReportPrintDialog(QPrinter* printer, int pageCount, QWidget* parent = nullptr);

    void accept() override;
    void setVisible(bool visible) override;

private:
    int m_pageCount;
};

} // namespace filbrac::report
