#pragma once
// While a report walks its table, the event loop is served once per line and
// the other windows stay enabled and repainted. This guard keeps the user's
// input (mouse, keys, shortcuts, wheel, drops) from every window but one, so
// nothing can move the table's cursor or change the list under the walk and a
// second print request cannot start: such input is ignored, not queued.
#include <QObject>
#include <QPointer>

class QWidget;

namespace filbrac::report {

class InputGuard : public QObject {
public:
    // Installs itself on the application; `allowed` (the progress window)
    // still takes input. Removed when destroyed.
    explicit InputGuard(QWidget* allowed);
    ~InputGuard() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_allowed;
};

} // namespace filbrac::report
