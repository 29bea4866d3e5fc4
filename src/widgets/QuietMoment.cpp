/*
 * Queues questions and runs them one at a time, oldest first. whenQuiet adds one and tries at
 * once; while the user is busy or others still wait, a 250 ms timer tries again. The event filter
 * only notes the time of each key press and lets the event through.
 */
#include "QuietMoment.h"

#include "DBEdit.h"
#include "DBGrid.h"
#include "ErrorBox.h"
#include "ModalGate.h"

#include <QApplication>
#include <QEvent>

namespace filbrac::widgets {

QuietMoment& QuietMoment::instance()
{
    static QuietMoment* moment = new QuietMoment;   // lives as long as the application's event filters
    return *moment;
}

QuietMoment::QuietMoment()
{
    qApp->installEventFilter(this);
    m_poll.setInterval(250);
    connect(&m_poll, &QTimer::timeout, this, &QuietMoment::askWaiting);
}

void QuietMoment::setRowBeingEdited(QObject* owner, std::function<bool()> test)
{
    m_rowBeingEdited = std::move(test);
    connect(owner, &QObject::destroyed, this, [this] { m_rowBeingEdited = nullptr; });
}

bool QuietMoment::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        m_sinceKey.start();
    return QObject::eventFilter(watched, event);
}

bool QuietMoment::editorHoldsTyping() const
{
    // The focus may be on a child widget, so the walk goes up until a grid or an edit box answers.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (const auto* grid = dynamic_cast<const TDBGrid*>(w))
            return grid->editorMode();
        if (const auto* box = dynamic_cast<const TDBEdit*>(w))
            return box->isTextModified();
    }
    return false;
}

bool QuietMoment::quiet() const
{
    if (m_asking || !nothingModalOpen() || editorHoldsTyping())
        return false;
    if (m_rowBeingEdited && m_rowBeingEdited())
        return false;
    return !m_sinceKey.isValid() || m_sinceKey.elapsed() >= m_keyPause;
}

void QuietMoment::whenQuiet(std::function<void()> question, QObject* context)
{
    m_waiting.push_back({std::move(question), context, context != nullptr});
    askWaiting();
}

void QuietMoment::askWaiting()
{
    if (m_waiting.empty()) {
        m_poll.stop();
        return;
    }
    if (!quiet()) {
        m_poll.start();
        return;
    }
    Waiting next = std::move(m_waiting.front());
    m_waiting.pop_front();
    // The pointer is null both without a context and after its death; hadContext tells them apart,
    // and only the second drops the question.
    if (!next.hadContext || next.context) {
        // A box opened by the question serves events, the timer's included; this flag makes quiet
        // false, so no second question starts meanwhile.
        m_asking = true;
        guarded(next.question);
        m_asking = false;
    }
    // The next one waits for a quiet moment of its own.
    if (!m_waiting.empty())
        m_poll.start();
}

} // namespace filbrac::widgets
