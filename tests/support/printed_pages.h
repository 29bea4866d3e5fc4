#pragma once
// What the window tests read back from a printed list, and how they click
// while it is being printed.
#include "PreparedPages.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QString>
#include <QWidget>

#include <vector>

namespace filbrac::test {

using namespace filbrac::data;

// The product names printed, page after page.
inline std::vector<QString> printedProducts(const filbrac::report::PreparedPages& pages)
{
    std::vector<QString> names;
    for (const auto& page : pages.pages)
        for (const auto& text : page.texts)
            if (text.at.x() == 94)
                names.push_back(text.text);
    return names;
}

// A click as the window system would deliver it, queued for the event loop.
inline void postClick(QWidget* widget, QPoint at)
{
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

} // namespace filbrac::test
