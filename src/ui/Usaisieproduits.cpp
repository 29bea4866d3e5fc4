#include "Usaisieproduits.h"

Tfrmsaisieproduits* frmsaisieproduits = nullptr;

Tfrmsaisieproduits::Tfrmsaisieproduits(QWidget* parent) : FixedDialog(parent) {}
