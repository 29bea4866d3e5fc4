#include "EtchedGroupBox.h"

#include <QAccessibleWidget>
#include <QPainter>

namespace {

// Qt's own group-box interface lists hidden children too, so a screen reader
// would announce a control the user cannot see or reach.
class GroupBoxAccessible : public QAccessibleWidget {
public:
    explicit GroupBoxAccessible(QWidget* box) : QAccessibleWidget(box, QAccessible::Grouping) {}

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = static_cast<QGroupBox*>(widget())->title().trimmed();
        return text;
    }
    int childCount() const override { return int(shownChildren().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> children = shownChildren();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? int(shownChildren().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }

private:
    QList<QWidget*> shownChildren() const
    {
        QList<QWidget*> shown;
        for (QObject* object : widget()->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (child && !child->isWindow() && !child->isHidden())
                shown.append(child);
        }
        return shown;
    }
};

QAccessibleInterface* groupBoxAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("EtchedGroupBox") && object && object->isWidgetType())
        return new GroupBoxAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

EtchedGroupBox::EtchedGroupBox(const QString& caption, QWidget* parent) : QGroupBox(caption, parent)
{
    static const bool installed = (QAccessible::installFactory(groupBoxAccessible), true);
    (void)installed;
}

void EtchedGroupBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFontMetrics metrics(font());
    const int top = metrics.height() / 2;
    const QRect frame = rect().adjusted(0, top, -1, -1);

    // Etched: a shadow line with a light line one pixel inside and below it.
    const QPalette& pal = palette();
    p.setPen(pal.color(QPalette::Dark));
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    p.setPen(pal.color(QPalette::Light));
    p.drawRect(frame.adjusted(1, 1, 0, 0));

    if (title().isEmpty())
        return;
    const QRect caption(8, 0, metrics.horizontalAdvance(title()), metrics.height());
    p.fillRect(caption, pal.color(backgroundRole()));
    p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, title());
}
