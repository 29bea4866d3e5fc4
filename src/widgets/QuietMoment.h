#pragma once
// Questions and notices that the program raises on its own (another
// computer's conflict copy, a merge, a damaged file) wait for a quiet moment:
// no modal window open (ModalGate.h), no row being typed into, and no key
// pressed for a while. A box popping up under the user's typing would take
// the keys, and Return would answer it unread.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

namespace filbrac::widgets {

class QuietMoment : public QObject {
public:
    // The program's one instance, watching every key press from its first use.
    static QuietMoment& instance();

    // Whether a table has a row being typed into, told by who knows the
    // tables, for as long as `owner` lives; grid cell editors and edit boxes
    // holding typed text count too.
    void setRowBeingEdited(QObject* owner, std::function<bool()> test);

    // Whether the user is quiet now.
    bool quiet() const;
    // Runs `question` now when quiet, else at the next quiet moment, after
    // those that were waiting before it, one quiet moment each. With a
    // `context`, a question whose context is gone by then is dropped.
    void whenQuiet(std::function<void()> question, QObject* context = nullptr);
    // How long after a key press the user counts as typing still.
    void setKeyPause(int milliseconds) { m_keyPause = milliseconds; }
    static constexpr int defaultKeyPause = 2000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QuietMoment();
    void askWaiting();
    bool editorHoldsTyping() const;

    std::function<bool()> m_rowBeingEdited;
    struct Waiting {
        std::function<void()> question;
        QPointer<QObject> context;
        bool hadContext;
    };
    std::deque<Waiting> m_waiting;
    QElapsedTimer m_sinceKey;   // invalid until the first key
    QTimer m_poll;
    int m_keyPause = defaultKeyPause;
    bool m_asking = false;
};

} // namespace filbrac::widgets
