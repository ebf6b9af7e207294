/*
 * Presents a token field to assistive technology as a list: its tokens come first, as list items,
 * then the children Qt already finds in the widget. install() registers a factory, through which
 * Qt obtains the field's interface; that interface makes a token's interface when child() first
 * asks for it and keeps its id. Token interfaces hold only the field and a position, and read the
 * text, rectangle and selection from the live field at each call. When the number of tokens
 * changes, child() drops the kept interfaces and builds new ones.
 */
#include "ULAccessibleWidgets.h"

#include "ULLocalization.h"
#include "ULTokenField.h"

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace {

class TokenFieldAccessible;

// One token of the field, named by its text; its action removes it, as selecting it and
// pressing Delete would.
class TokenAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TokenAccessible(ULTokenField *field, int index) : m_field(field), m_index(index) {}

    // Fails once the field is destroyed, as the QPointer is then null, or once the list has
    // shrunk: index 2 is valid with three tokens, not with two.
    bool isValid() const override { return m_field && m_index < m_field->tokens().size(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_field ? m_field->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_field);
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return isValid() && t == QAccessible::Name ? m_field->tokens().at(m_index) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect local = m_field->tokenRect(m_index);
        // Accessibility rectangles are in screen coordinates, so the corner is mapped from the
        // field's; the size needs no change.
        return QRect(m_field->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invalid = !isValid();
        state.selectable = true;
        state.selected = isValid() && m_field->selectedToken() == m_index;
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast comes before the conversion to void *: with two base classes, the action part
        // lies at another address than the object itself.
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }
    QStringList actionNames() const override { return {removeAction()}; }
    QString localizedActionName(const QString &) const override
    {
        return ULLocalizedString(QStringLiteral("Retirer"));
    }
    void doAction(const QString &name) override
    {
        // The name compared is the fixed identifier, not the localized one, so the action works in
        // any interface language.
        if (!isValid() || name != removeAction())
            return;
        QStringList tokens = m_field->tokens();
        tokens.removeAt(m_index);
        m_field->setTokens(tokens);
        // As a removal by the keyboard, the owner hears of it.
        emit m_field->textChanged();
        emit m_field->tokensChanged();
        emit m_field->editingFinished();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    static QString removeAction() { return QStringLiteral("remove"); }

private:
    QPointer<ULTokenField> m_field;
    // A position, not an identity: after the token before it goes, the same interface describes
    // the next token.
    int m_index;
};

// The field: a list of its tokens, then the line where the next one is typed.
class TokenFieldAccessible : public QAccessibleWidget
{
public:
    explicit TokenFieldAccessible(ULTokenField *field)
        : QAccessibleWidget(field, QAccessible::List)
    {
    }
    // Token interfaces have no QObject whose destruction would make Qt drop them, so they are
    // deleted here with the field's.
    ~TokenFieldAccessible() override { forgetTokens(); }

    ULTokenField *field() const { return static_cast<ULTokenField *>(widget()); }

    int childCount() const override
    {
        return int(field()->tokens().size()) + QAccessibleWidget::childCount();
    }
    QAccessibleInterface *child(int index) const override
    {
        const int tokens = int(field()->tokens().size());
        if (index < 0)
            return nullptr;
        // Indices past the tokens belong to the widget's own children: with three tokens, index 3
        // is inner child 0.
        if (index >= tokens)
            return QAccessibleWidget::child(index - tokens);
        // The initial -1 matches no count, so the first call clears an empty hash. An equal count
        // keeps the interfaces even if the texts changed, since they read them afresh.
        if (m_tokenCount != tokens)
            const_cast<TokenFieldAccessible *>(this)->forgetTokens();
        m_tokenCount = tokens;
        const auto found = m_tokens.constFind(index);
        if (found != m_tokens.cend())
            return QAccessible::accessibleInterface(found.value());
        auto *token = new TokenAccessible(field(), index);
        // Registering hands the interface to Qt's cache, so only the id is kept here and deletion
        // goes through it.
        m_tokens.insert(index, QAccessible::registerAccessibleInterface(token));
        return token;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (auto it = m_tokens.cbegin(); it != m_tokens.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        }
        const int inner = QAccessibleWidget::indexOfChild(child);
        // Reverses the shift made in child(): inner child 0 after three tokens is 3. A -1 is kept
        // as it is, or it would pass for a token's index.
        return inner < 0 ? -1 : inner + int(field()->tokens().size());
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return field()->tokens().join(QStringLiteral(", "));
        // A field that was given no accessible name is announced by its placeholder.
        if (t == QAccessible::Name && QAccessibleWidget::text(t).isEmpty())
            return field()->placeholderText();
        return QAccessibleWidget::text(t);
    }
    void forgetTokens()
    {
        for (QAccessible::Id id : std::as_const(m_tokens))
            QAccessible::deleteAccessibleInterface(id);
        m_tokens.clear();
    }

private:
    mutable QHash<int, QAccessible::Id> m_tokens;
    mutable int m_tokenCount = -1;
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Returning null for other classes lets Qt try its other factories. The name and widget checks
    // come first because the cast itself checks nothing.
    if (className == QLatin1String("ULTokenField") && object && object->isWidgetType())
        return new TokenFieldAccessible(static_cast<ULTokenField *>(object));
    return nullptr;
}

} // namespace

void ULAccessibleWidgets::install()
{
    // The static's initializer runs on the first call only, so later calls register nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}
