#include "Ureport.h"

Tfrmreport* frmreport = nullptr;

Tfrmreport::Tfrmreport(QWidget* parent) : QWidget(parent) {}
