#pragma once
#include "FixedDialog.h"

// The restore window.
class Tfrmrestauration : public FixedDialog {
    Q_OBJECT
public:
    explicit Tfrmrestauration(QWidget* parent = nullptr);
};

extern Tfrmrestauration* frmrestauration;
