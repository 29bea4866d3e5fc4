#pragma once
#include "FixedDialog.h"

// The product editor.
class Tfrmsaisieproduits : public FixedDialog {
    Q_OBJECT
public:
    explicit Tfrmsaisieproduits(QWidget* parent = nullptr);
};

extern Tfrmsaisieproduits* frmsaisieproduits;
