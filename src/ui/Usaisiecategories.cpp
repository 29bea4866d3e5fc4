#include "Usaisiecategories.h"

Tfrmsaisiecategories* frmsaisiecategories = nullptr;

Tfrmsaisiecategories::Tfrmsaisiecategories(QWidget* parent) : FixedDialog(parent) {}
