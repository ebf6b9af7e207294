// The day's progress as assistive technology reads it: a progress bar of the words written
// today against the day's goal, with the problem of the journal, when there is one, as its
// description.

#include "ULDayProgressView.h"
#include "ULLocalization.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

namespace {

// Keeps no copy of the progress: each answer is read from the view when asked, so it is current
// without any notice from setProgress().
class DayProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit DayProgressAccessible(ULDayProgressView *view)
        : QAccessibleWidget(view, QAccessible::ProgressBar)
    {
    }

    // The cast holds because factory() builds this object only for a ULDayProgressView.
    ULDayProgressView *view() const { return static_cast<ULDayProgressView *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return ULLocalizedString(QStringLiteral("Objectif du jour"));
        case QAccessible::Value:
            // A reached goal is read as a word in place of the percentage; currentValue() still
            // gives the number.
            if (view()->isReached())
                return ULLocalizedString(QStringLiteral("Atteint"));
            return QString::number(qRound(view()->fraction() * 100)) + QStringLiteral(" %");
        case QAccessible::Description:
            return view()->toolTip();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt finds the value methods through this call. The cast must name the second base, whose
        // address differs from that of the whole object and would be lost in a void pointer.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return qRound(view()->fraction() * 100); }
    // Ignored: the progress follows the words written, and a screen reader cannot set it.
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
};

// Qt offers objects of other classes here too; nullptr leaves them to other factories.
QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ULDayProgressView") && object && object->isWidgetType())
        return new DayProgressAccessible(static_cast<ULDayProgressView *>(object));
    return nullptr;
}

} // namespace

void ULDayProgressView::installAccessibility()
{
    // Each view's constructor comes here, but the static's initializer runs once, so the factory
    // is registered a single time.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}
