#include "CopyProgress.h"

#include "WindowLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QProgressDialog>

namespace filbrac::shellops {

namespace {

int& progressDelay()
{
    static int delay = 500;
    return delay;
}

constexpr int steps = 1000;

// Wide enough for the title and the usual paths; a longer path is shortened
// in its middle, where its folder names matter least.
constexpr int windowWidth = 460;
constexpr int textMargin = 24;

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
    if (!m_dialog && m_timer.elapsed() >= progressDelay())
        showWindow(file);
    if (!m_dialog)
        return true;
    m_dialog->setLabelText(labelText(file));
    m_dialog->setValue(m_total > 0 ? int(m_done * steps / m_total) : steps);
    QCoreApplication::processEvents();
    return !m_dialog->wasCanceled();
}

QString CopyProgress::labelText(const QString& file) const
{
    const QFontMetrics metrics(m_dialog->font());
    const int width = windowWidth - 2 * textMargin;
    const QString name = metrics.elidedText(QFileInfo(file).fileName(), Qt::ElideMiddle, width - metrics.horizontalAdvance(QStringLiteral("Copie de \u00ab  \u00bb")));
    const QString folder = metrics.elidedText(m_destination, Qt::ElideMiddle, width - metrics.horizontalAdvance(QStringLiteral("vers \u00ab  \u00bb")));
    return QStringLiteral("Copie de \u00ab %1 \u00bb\nvers \u00ab %2 \u00bb").arg(name, folder);
}

void CopyProgress::showWindow(const QString& file)
{
    m_dialog = std::make_unique<QProgressDialog>();
    m_dialog->setWindowTitle(QStringLiteral("Copie en cours"));
    m_dialog->setCancelButtonText(QStringLiteral("Annuler"));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setMinimumDuration(0);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setRange(0, steps);
    filbrac::widgets::applyWindowLook(m_dialog.get());
    // The window takes its final size before it is shown: resized once
    // shown, it would leave a strip unpainted until the copy ends.
    m_dialog->setLabelText(labelText(file));
    m_dialog->setFixedSize(windowWidth, m_dialog->sizeHint().height());
    m_dialog->setAutoFillBackground(true);
    m_dialog->show();
    filbrac::widgets::centreOnScreen(m_dialog.get());
    m_dialog->repaint();
}

} // namespace filbrac::shellops
