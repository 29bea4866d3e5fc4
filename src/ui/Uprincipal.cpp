#include "Uprincipal.h"

Tfrmprincipal* frmprincipal = nullptr;

Tfrmprincipal::Tfrmprincipal(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Filbrac 1.0"));
    setFixedSize(844, 767);
}

void Tfrmprincipal::FormCreate() {}

void Tfrmprincipal::bindDataStore() {}

void Tfrmprincipal::FormShow() {}
