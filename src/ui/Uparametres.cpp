#include "Uparametres.h"

Tfrmsauvegarde* frmsauvegarde = nullptr;

Tfrmsauvegarde::Tfrmsauvegarde(QWidget* parent) : FixedDialog(parent) {}
