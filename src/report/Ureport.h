#pragma once
#include <QWidget>

// The report host: never shown itself; it carries the shopping-list report.
class Tfrmreport : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmreport(QWidget* parent = nullptr);
};

extern Tfrmreport* frmreport;
