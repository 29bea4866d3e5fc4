#include "CopyProgress.h"

#include "WindowLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

namespace filbrac::shellops {

namespace {

int& progressDelay()
{
    static int delay = 500;
    return delay;
}

constexpr int steps = 1000;

} // namespace

void setCopyProgressDelay(int milliseconds) { progressDelay() = milliseconds; }

CopyProgress::CopyProgress(qint64 totalBytes, const QString& destination)
    : m_total(totalBytes), m_destination(QDir::toNativeSeparators(destination))
{
    m_timer.start();
}

CopyProgress::~CopyProgress() = default;

bool CopyProgress::advance(qint64 bytes, const QString& file)
{
    m_done += bytes;
    if (!m_dialog && m_timer.elapsed() >= progressDelay()) {
        m_dialog = std::make_unique<QProgressDialog>();
        m_dialog->setWindowTitle(QStringLiteral("Copie en cours"));
        m_dialog->setCancelButtonText(QStringLiteral("Annuler"));
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
        m_dialog->setRange(0, steps);
        filbrac::ui::applyWindowLook(m_dialog.get());
        m_dialog->show();
    }
    if (!m_dialog)
        return true;
    m_dialog->setLabelText(QStringLiteral("Copie de \u00ab %1 \u00bb\nvers \u00ab %2 \u00bb")
                               .arg(QFileInfo(file).fileName(), m_destination));
    m_dialog->setValue(m_total > 0 ? int(m_done * steps / m_total) : steps);
    QCoreApplication::processEvents();
    return !m_dialog->wasCanceled();
}

} // namespace filbrac::shellops
