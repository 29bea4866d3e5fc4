#pragma once
// One QR code drawn black on white whatever the palette, with a quiet zone of
// four modules, each module a whole number of device pixels laid on the
// device's pixel grid, so that the code stays crisp at any scale. The code is
// centred in the view, as large as the view allows.
#include "QrCode.h"

#include <QWidget>

namespace filbrac::widgets {

class QrCodeView : public QWidget {
    Q_OBJECT
public:
    explicit QrCodeView(QWidget* parent = nullptr);

    void setModules(QrModules modules);
    const QrModules& modules() const { return m_modules; }

    // Device pixels per module at the view's current scale (0 without a code).
    int modulePixels() const;

    static constexpr int quietZone = 4;   // modules on each side

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QrModules m_modules;
};

} // namespace filbrac::widgets
