/*
 * Carries a signal's number out of the handler and into the event loop. onSignal writes it as one
 * byte, the notifier reports the pipe readable, and readPipe passes the byte to the callback. The
 * handler gets no object, so it finds the pipe through the file-wide writeEnd.
 */
#include "TerminationSignals.h"

#include "Errors.h"
#include "SystemErrorText.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace filbrac::ui {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
volatile std::sig_atomic_t writeEnd = -1;

void onSignal(int signal)
{
    // Async-signal-safe only: one write, errno kept for the code it interrupted.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    const ssize_t written = ::write(writeEnd, &byte, 1);
    (void)written;
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignalReceived, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignalReceived))
{
    // Non-blocking both ways: a full pipe drops a byte instead of stopping
    // the handler, and the reader never waits.
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw filbrac::data::Error("pipe: " + filbrac::data::systemErrorText(errno));
    // Set before the handlers are installed, so that the first signal already finds the pipe.
    writeEnd = m_pipe[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readPipe(); });
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // Default actions come back first, so that no later signal writes to a closed pipe.
    for (const int signal : kSignals)
        std::signal(signal, SIG_DFL);
    writeEnd = -1;
    delete m_notifier;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void TerminationSignals::readPipe()
{
    // Beyond 16 waiting bytes the pipe stays readable and the notifier fires again; a failed read
    // returns -1 and the loop runs zero times.
    unsigned char bytes[16];
    const ssize_t count = ::read(m_pipe[0], bytes, sizeof bytes);
    for (ssize_t i = 0; i < count; ++i)
        m_onSignal(bytes[i]);
}

} // namespace filbrac::ui
