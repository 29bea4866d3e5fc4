#pragma once
// The window shown, not modally, while a report's pages are prepared: a step
// text, a bar of one step per line and a cancel button. Closing it or Esc
// cancels too. It is kept above the window that was active when it opened
// (the main window) and has neither minimise nor maximise button: hiding it
// would leave a walk running with no way to cancel it.
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace filbrac::report {

class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    // `owner`: the window it stays above; the active window when null.
    explicit ProgressWindow(QWidget* owner = nullptr);

    // The number of lines to come, once the table's pending change has ended.
    void setSteps(int steps);

    // One more line printed, on page `page` (from 1).
    void step(int page);
    bool cancelled() const { return m_cancelled; }
    // Closes the window when preparation ends (not a cancel).
    void finish();

    QLabel* stepText() const { return m_stepText; }
    QProgressBar* bar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }

    // The window it is kept above, or null.
    QWidget* owner() const { return m_owner; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_stepText = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    QPointer<QWidget> m_owner;
    int m_shownPage = 0;
    bool m_cancelled = false;
    bool m_closing = false;
};

} // namespace filbrac::report
