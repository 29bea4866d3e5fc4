#pragma once
#include "FixedDialog.h"

// The category editor.
class Tfrmsaisiecategories : public FixedDialog {
    Q_OBJECT
public:
    explicit Tfrmsaisiecategories(QWidget* parent = nullptr);
};

extern Tfrmsaisiecategories* frmsaisiecategories;
