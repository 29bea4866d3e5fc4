#include "ProgressWindow.h"

#include "ReportTexts.h"
#include "WindowLayout.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace filbrac::report {

ProgressWindow::ProgressWindow()
    : QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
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
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_stepText);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    setFixedWidth(320);
    adjustSize();
    filbrac::ui::centreOnScreen(this, QGuiApplication::primaryScreen());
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
