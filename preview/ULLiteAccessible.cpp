// The light preview as assistive technology reads it: a document whose text is the page as
// drawn (blocks apart by an empty line), read only, with the selection the writer made.

#include "ULLiteInspector.h"
#include "ULLiteView.h"

#include "ULLocalization.h"

#include <QAccessibleWidget>

namespace {

// Text, character count and selection offsets are all taken from the string pageText() returns, so
// an offset from one query is valid in another as long as the page has not been laid out again.
class LitePreviewAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit LitePreviewAccessible(ULLiteView *view)
        : QAccessibleWidget(view, QAccessible::Document)
    {
    }

    ULLiteView *view() const { return static_cast<ULLiteView *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return ULLocalizedString(QStringLiteral("Aperçu"));
        if (t == QAccessible::Value)
            return pageText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }
    // The cast to the text interface must come before the conversion to void*: it is a second base
    // class, so its address differs from that of the object itself.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The text of the whole page is made once for each layout of it.
    QString pageText() const
    {
        const std::pair<int, int> generation{ULLiteInspector(*view()).documentsLoaded(),
                                             ULLiteInspector(*view()).groupsLaidOut()};
        // A page without text comes back as a null string, so it is asked for again on each call.
        if (generation != m_generation || m_text.isNull()) {
            m_text = view()->pageText();
            // The view finishes its layout while making the text, which can move these counters.
            // Storing the pair read before the call could make the next query rebuild the text for
            // nothing.
            m_generation = std::pair<int, int>{ULLiteInspector(*view()).documentsLoaded(),
                                               ULLiteInspector(*view()).groupsLaidOut()};
        }
        return m_text;
    }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !view()->hasSelection())
            return;
        // The selection as text, found in the page's text: what a reader needs is its place.
        const QString selected = view()->selectedText();
        const qsizetype at = pageText().indexOf(selected);
        // When the selected text is not found, both offsets stay 0, an empty range.
        if (at >= 0) {
            *startOffset = int(at);
            *endOffset = int(at + selected.size());
        }
    }
    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = pageText();
        startOffset = std::clamp(startOffset, 0, int(all.size()));
        // A negative end means the end of the page. The start is clamped first, because std::clamp
        // needs its lower bound not to exceed the upper: with 10 characters, (4, -1) gives the
        // last 6 and (8, 3) gives an empty string.
        endOffset =
            endOffset < 0 ? int(all.size()) : std::clamp(endOffset, startOffset, int(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(pageText().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }

private:
    mutable QString m_text;
    mutable std::pair<int, int> m_generation{-1, -1};
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Returning null for other classes lets Qt go on looking for an interface elsewhere.
    if (className == QLatin1String("ULLiteView") && object && object->isWidgetType())
        return new LitePreviewAccessible(static_cast<ULLiteView *>(object));
    return nullptr;
}

} // namespace

void ULLiteView::installAccessibility()
{
    // The static initializer runs once per process, so repeated calls register a single factory.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

QString ULLiteView::pageText()
{
    finishLayout();
    QString text;
    for (size_t index = 0; index < m_groups.size(); ++index) {
        const ULLiteRuns *runs = runsOf(index);
        if (!runs || runs->text.isEmpty())
            continue;
        // The separator goes in only between texts that are not empty: "A", "" and "B" give
        // "A\n\nB", 4 characters, with no blank line at either end.
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += runs->text;
    }
    return text;
}
