/*
 * Presents the shelf to assistive technology as a list whose items are made only when asked for.
 * Once install has registered the factory, a query for a ULShelfView yields a ULShelfAccessible;
 * its child method makes a BookAccessible on the first request, registers it with QAccessible and
 * keeps the id in m_books. Later requests look that id up, until forgetBooks deletes the items. An
 * item stores no book data: it reads the view by index at each call, and its actions go through
 * the view's own selection, delegate and context menu event.
 */
#include "ULShelfAccessible.h"

#include "ULBookFace.h"
#include "ULLocalization.h"
#include "ULShelfView.h"
#include "ULShelfViewDelegate.h"

#include <QAccessibleActionInterface>

namespace {

// One book of the shelf. It holds the shelf and an index: the shelf lets the items go whenever
// its books are replaced, so an index always names the book it was made for.
class BookAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    BookAccessible(ULShelfView *shelf, int index) : m_shelf(shelf), m_index(index) {}

    // m_shelf is a QPointer, so it turns null when the view is destroyed; the size test covers a
    // list that has become shorter than the index.
    bool isValid() const override { return m_shelf && m_index < m_shelf->books().size(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_shelf ? m_shelf->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_shelf);
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return QString();
        const ULShelfBook &book = m_shelf->books().at(m_index);
        switch (t) {
        case QAccessible::Name:
            return ULBookFace::labelOfBook(book);
        case QAccessible::Description:
            return book.author.isEmpty() ? book.url
                                         : book.author + QStringLiteral(", ") + book.url;
        default:
            return QString();
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        // toAlignedRect widens the fractional frame to the whole pixels that enclose it, before
        // the move to screen coordinates.
        const QRect local = m_shelf->rectForBookAtIndex(m_index).toAlignedRect();
        return QRect(m_shelf->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        const bool selected = m_shelf->selectedIndex() == m_index;
        state.selected = selected;
        // The keyboard focus belongs to the view, so a book counts as focused only while it is
        // selected and the view has focus.
        state.focused = selected && m_shelf->hasFocus();
        state.disabled = !m_shelf->books().at(m_index).available;
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast is needed because the action base lies at another address within the object
        // than the first base, and a void pointer carries no type to adjust it by.
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }

    QStringList actionNames() const override
    {
        return {pressAction(), showMenuAction(), setFocusAction()};
    }
    QString localizedActionName(const QString &name) const override
    {
        if (name == pressAction())
            return ULLocalizedString(QStringLiteral("Ouvrir"));
        if (name == showMenuAction())
            return ULLocalizedString(QStringLiteral("Afficher le menu"));
        return ULLocalizedString(QStringLiteral("Choisir"));
    }
    void doAction(const QString &name) override
    {
        if (!isValid())
            return;
        // Selecting comes first because the menu branch depends on it: for a Keyboard request the
        // view takes the selected book, not the position.
        m_shelf->setSelectedIndex(m_index);
        if (name == pressAction()) {
            // The delegate gets a copy, which stays intact if opening the book replaces the view's
            // list.
            if (ULShelfViewDelegate *delegate = m_shelf->delegate())
                delegate->shelfViewOpenBook(m_shelf, ULShelfBook(m_shelf->books().at(m_index)));
        } else if (name == showMenuAction()) {
            const QPoint at = m_shelf->rectForBookAtIndex(m_index).center().toPoint();
            QContextMenuEvent request(QContextMenuEvent::Keyboard, at, m_shelf->mapToGlobal(at));
            QCoreApplication::sendEvent(m_shelf, &request);
        } else if (name == setFocusAction()) {
            m_shelf->setFocus(Qt::OtherFocusReason);
        }
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (name == pressAction())
            return {QStringLiteral("Return")};
        if (name == showMenuAction())
            return {QStringLiteral("Shift+F10")};
        return {};
    }

private:
    QPointer<ULShelfView> m_shelf;
    int m_index;
};

QAccessibleInterface *shelfFactory(const QString &className, QObject *object)
{
    // Returning null for other classes leaves them to the remaining factories.
    if (className == QLatin1String("ULShelfView") && object && object->isWidgetType())
        return new ULShelfAccessible(static_cast<ULShelfView *>(object));
    return nullptr;
}

} // namespace

ULShelfAccessible::ULShelfAccessible(ULShelfView *view)
    : QAccessibleWidget(view, QAccessible::List)
{
}

ULShelfAccessible::~ULShelfAccessible()
{
    // The registered items belong to QAccessible's cache, not to this object, so they have to be
    // deleted by id here.
    forgetBooks();
}

void ULShelfAccessible::install()
{
    // The initializer of a function-local static runs once, however many shelves call this.
    static const bool installed = [] {
        QAccessible::installFactory(shelfFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

ULShelfView *ULShelfAccessible::shelf() const
{
    return static_cast<ULShelfView *>(widget());
}

int ULShelfAccessible::childCount() const
{
    return int(shelf()->books().size());
}

QAccessibleInterface *ULShelfAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    const auto found = m_books.constFind(index);
    if (found != m_books.cend())
        return QAccessible::accessibleInterface(found.value());
    auto *book = new BookAccessible(shelf(), index);
    // Registering hands the item to QAccessible, which is why only its id is kept.
    m_books.insert(index, QAccessible::registerAccessibleInterface(book));
    return book;
}

int ULShelfAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // Only items already made can match; a foreign interface gives -1.
    for (auto it = m_books.cbegin(); it != m_books.cend(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key();
    }
    return -1;
}

QAccessibleInterface *ULShelfAccessible::childAt(int x, int y) const
{
    const QPoint local = shelf()->mapFromGlobal(QPoint(x, y));
    const qint64 index = shelf()->indexOfBookAtPoint(QPointF(local));
    return index >= 0 ? child(int(index)) : nullptr;
}

QString ULShelfAccessible::text(QAccessible::Text t) const
{
    // A name set on the widget wins; the default fills in only when the base class has none.
    if (t == QAccessible::Name && QAccessibleWidget::text(t).isEmpty())
        return ULLocalizedString(QStringLiteral("Étagère des carnets"));
    return QAccessibleWidget::text(t);
}

void ULShelfAccessible::forgetBooks()
{
    // Interfaces handed out earlier by child are destroyed here, so pointers to them must not be
    // used afterwards.
    for (QAccessible::Id id : std::as_const(m_books))
        QAccessible::deleteAccessibleInterface(id);
    m_books.clear();
}
