#pragma once
// SIGTERM, SIGHUP and SIGINT (a logout, a shutdown, a closed terminal,
// Ctrl+C) handled in the event loop: the handler only writes one byte to a
// pipe, which a socket notifier reads, so that the program's own code runs
// outside the signal's context.
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace filbrac::ui {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // `onSignal` runs in the event loop for each signal received. One object at
    // a time; its end gives the three signals their default action back.
    explicit TerminationSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    void readPipe();

    std::function<void(int)> m_onSignal;
    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace filbrac::ui
