#pragma once
// The folder copy's progress window: it appears only once a copy has run for
// a while, follows the bytes copied, names the file being copied and the
// folder it goes to, and lets the user stop the copy.
#include <QElapsedTimer>
#include <QString>

#include <memory>

class QProgressDialog;

namespace filbrac::shellops {

class CopyProgress {
public:
    // `destination`: the folder the files are written to.
    CopyProgress(qint64 totalBytes, const QString& destination);
    ~CopyProgress();
    CopyProgress(const CopyProgress&) = delete;
    CopyProgress& operator=(const CopyProgress&) = delete;

    // Counts `bytes` more of `file`; false once the user has asked to stop.
    bool advance(qint64 bytes, const QString& file);

    // The window, once shown (tests).
    QProgressDialog* window() const { return m_dialog.get(); }

private:
    void showWindow(const QString& file);
    QString labelText(const QString& file) const;

    qint64 m_total;
    qint64 m_done = 0;
    QString m_destination;
    QElapsedTimer m_timer;
    std::unique_ptr<QProgressDialog> m_dialog;
};

// How long a copy runs before its progress window appears (500 ms); tests shorten it.
void setCopyProgressDelay(int milliseconds);

} // namespace filbrac::shellops
