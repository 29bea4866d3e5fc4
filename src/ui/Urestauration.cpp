#include "Urestauration.h"

Tfrmrestauration* frmrestauration = nullptr;

Tfrmrestauration::Tfrmrestauration(QWidget* parent) : FixedDialog(parent) {}
