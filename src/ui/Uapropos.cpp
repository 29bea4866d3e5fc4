#include "Uapropos.h"

Tfrmapropos* frmapropos = nullptr;

Tfrmapropos::Tfrmapropos(QWidget* parent) : FixedDialog(parent) {}
