#include "ProgressWindow.h"

#include "ReportTexts.h"
#include "WindowLayout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace filbrac::report {

// A title and a close button, nothing else: the decorations a window
// manager reads from the Motif hints, the allowed actions from the fixed size.
constexpr Qt::WindowFlags progressFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

ProgressWindow::ProgressWindow(QWidget* owner)
    : QWidget(nullptr, progressFlags), m_owner(owner ? owner : QApplication::activeWindow())
{
    const ReportTexts& texts = reportTexts();
    setObjectName(QStringLiteral("reportProgress"));
    setWindowTitle(texts.progressTitle);

    m_stepText = new QLabel(texts.preparing, this);
    m_bar = new QProgressBar(this);
    setSteps(0);
    m_bar->setAccessibleName(texts.progressTitle);
    m_cancel = new QPushButton(texts.cancel, this);
    m_cancel->setAccessibleName(texts.cancel);
    filbrac::widgets::pressOnReturn(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_stepText);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    setFixedWidth(320);
    adjustSize();
    setFixedSize(size());
    filbrac::widgets::centreOnScreen(this, QGuiApplication::primaryScreen());
    m_cancel->setFocus();
}

void ProgressWindow::showEvent(QShowEvent* event)
{
    // Transient for the owner, so that the window manager keeps it above the
    // owner even when the owner is clicked. The widget itself stays without
    // parent: it lives on the stack of the walk, whatever becomes of the owner.
    if (m_owner && m_owner->window() != this) {
        m_owner->window()->winId();
        winId();
        if (QWindow* ownerWindow = m_owner->window()->windowHandle())
            windowHandle()->setTransientParent(ownerWindow);
    }
    QWidget::showEvent(event);
    activateWindow();
}

void ProgressWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Some window managers (openbox) offer to minimise any dialog whatever its
    // hints say: the window comes straight back, as the walk goes on.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QTimer::singleShot(0, this, [this] {
            showNormal();
            raise();
            activateWindow();
        });
}

void ProgressWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_cancel->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProgressWindow::setSteps(int steps)
{
    m_bar->setRange(0, std::max(steps, 1));   // a range of 0 would show a busy bar
    m_bar->setValue(0);
}

void ProgressWindow::step(int page)
{
    m_bar->setValue(m_bar->value() + 1);
    if (page != m_shownPage) {
        m_shownPage = page;
        m_stepText->setText(reportTexts().page + u' ' + QString::number(page));
    }
}

void ProgressWindow::finish()
{
    m_closing = true;
    close();
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closing)
        m_cancelled = true;
    event->accept();
}

} // namespace filbrac::report
