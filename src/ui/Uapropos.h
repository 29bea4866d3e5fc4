#pragma once
#include "FixedDialog.h"

// The about window.
class Tfrmapropos : public FixedDialog {
    Q_OBJECT
public:
    explicit Tfrmapropos(QWidget* parent = nullptr);
};

extern Tfrmapropos* frmapropos;
