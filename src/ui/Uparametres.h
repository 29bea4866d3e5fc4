#pragma once
#include "FixedDialog.h"

// The backup window.
class Tfrmsauvegarde : public FixedDialog {
    Q_OBJECT
public:
    explicit Tfrmsauvegarde(QWidget* parent = nullptr);
};

extern Tfrmsauvegarde* frmsauvegarde;
