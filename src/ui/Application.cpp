#include "Application.h"

#include "BoldTextStyle.h"
#include "ErrorBox.h"
#include "Pictures.h"
#include "WindowLayout.h"

#include <QHelpEvent>
#include <QIcon>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

using namespace filbrac::widgets;

namespace filbrac::ui {

namespace {

// Hints show after the pointer has rested 500 ms. The windows' bold text
// style is built in: as a style of its own it would replace this one when the
// first window takes the program's look.
class HintTimingStyle : public BoldTextStyle {
public:
    using BoldTextStyle::BoldTextStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return hintPauseMs;
        return BoldTextStyle::styleHint(hint, option, widget, returnData);
    }
};

// Shows a widget's own hint for 2500 ms (Qt's default depends on the text's length).
class HintDuration : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->toolTip().isEmpty())
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), widget->toolTip(), widget, {}, hintHidePauseMs);
        return true;
    }
};

} // namespace

QString titleFromProgramPath(const QString& programPath)
{
    const qsizetype folderEnd = std::max(programPath.lastIndexOf(u'/'), programPath.lastIndexOf(u'\\'));
    QString name = programPath.mid(folderEnd + 1);
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

namespace {

// The desktop asks for the icon at every size as a window first shows, which
// would hold up that first paint; the taskbar button gets it right after.
class IconAfterFirstPaint : public QObject {
    static constexpr int iconDelayMs = 200;

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow()) {
            QCoreApplication::instance()->removeEventFilter(this);
            // Once the window is up: the icon never competes with its first paints.
            QTimer::singleShot(iconDelayMs, qApp, [] {
                if (const QIcon icon = programIcon(); !icon.isNull())
                    QApplication::setWindowIcon(icon);
            });
            deleteLater();
        }
        return false;
    }
};

} // namespace

void installIconAfterFirstPaint(QApplication& app)
{
    app.installEventFilter(new IconAfterFirstPaint(&app));
}

void installHintTiming(QApplication& app)
{
    QApplication::setStyle(new HintTimingStyle);
    app.installEventFilter(new HintDuration(&app));
}

FilbracApplication::FilbracApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(titleFromProgramPath(applicationFilePath()));
    // Lets the desktop match the windows to the menu entry and its icon.
    setDesktopFileName(QStringLiteral("filbrac"));
    installHintTiming(*this);
    // The designed light colours for every window, message boxes and print
    // windows included, whatever the desktop's palette: the windows' fixed
    // blue and red texts would not read on a dark one.
    setPalette(designedPalette());
    installIconAfterFirstPaint(*this);
}

bool FilbracApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showError(std::current_exception());
        return false;
    }
}

} // namespace filbrac::ui
