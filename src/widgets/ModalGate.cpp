/*
 * A count of scoped holds, which may nest, and Qt's own active modal and pop-up windows together
 * decide whether the gate is free.
 */
#include "ModalGate.h"

#include <QApplication>

namespace filbrac::widgets {

namespace {

int& holds()
{
    static int count = 0;   // the user-interface thread's alone
    return count;
}

} // namespace

ModalHold::ModalHold()
{
    ++holds();
}

ModalHold::~ModalHold()
{
    --holds();
}

bool nothingModalOpen()
{
    return holds() == 0 && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

} // namespace filbrac::widgets
