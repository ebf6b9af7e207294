/*
 * Searches the notebook as the writer types and lists what is found as a tree, one top row for a
 * page with its matches beneath. A change of text or option goes to startSearch(), which empties
 * the list, asks the provider for the pages and starts the worker, keeping the generation number
 * it returns. The worker's signals carry that number, and addResults(), searchFinished() and
 * queryInvalid() drop those of another search. Rows hold path, start and length in their data
 * roles, which activate() sends out as a signal. Replacing and undoing are merely asked for by
 * signals.
 */
#include "ULNotebookSearchPanel.h"

#include "ULLocalization.h"
#include "ULSearchResultDelegate.h"
#include "ULSearchWorker.h"
#include "ULTheme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// These values are positions in m_optionButtons, so their order must stay that of the table in
// buildOptionRow().
enum OptionButton { CaseButton, AccentsButton, WordsButton, RegexButton };

QString titleOf(const ULPageResult &result)
{
    return result.title.isEmpty() ? ULLocalizedString(QStringLiteral("Sans titre")) : result.title;
}

} // namespace

ULNotebookSearchPanel::ULNotebookSearchPanel(QWidget *parent)
    : QWidget(parent), m_worker(new ULSearchWorker(this))
{
    // itemForResult() shows no more than this for a page, so further matches need not be kept; the
    // full number comes apart, in matchCount.
    m_worker->setKeptMatchesPerPage(MaximumRowsPerPage);
    setObjectName(QStringLiteral("notebookSearchPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->setSpacing(4);

    buildFieldRow(layout);
    buildOptionRow(layout);
    buildReplaceRow(layout);
    buildResultList(layout);

    // textChanged also comes from clear(), which is how dismiss() ends a search.
    connect(m_field, &QLineEdit::textChanged, this, &ULNotebookSearchPanel::startSearch);
    connect(m_replaceToggle, &QToolButton::toggled, m_replaceRow, &QWidget::setVisible);
    connect(m_replaceAll, &QPushButton::clicked, this,
            &ULNotebookSearchPanel::replaceAllRequested);
    // Return in the replacement field asks for the same as the button. The event filter on that
    // field takes Escape and lets Return through.
    connect(m_replace, &QLineEdit::returnPressed, this,
            &ULNotebookSearchPanel::replaceAllRequested);
    connect(m_undo, &QPushButton::clicked, this, &ULNotebookSearchPanel::undoReplaceRequested);
    connect(m_results, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { activate(item); });
    connect(m_worker, &ULSearchWorker::resultsFound, this, &ULNotebookSearchPanel::addResults);
    connect(m_worker, &ULSearchWorker::finished, this, &ULNotebookSearchPanel::searchFinished);
    connect(m_worker, &ULSearchWorker::invalidQuery, this, &ULNotebookSearchPanel::queryInvalid);
}

void ULNotebookSearchPanel::buildFieldRow(QVBoxLayout *layout)
{
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(2);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("notebookSearchField"));
    m_field->setPlaceholderText(ULLocalizedString(QStringLiteral("Rechercher dans le carnet")));
    m_field->setClearButtonEnabled(true);
    // The filter lets the arrows and Return work on the results while the keyboard stays in the
    // field.
    m_field->installEventFilter(this);
    fieldRow->addWidget(m_field, 1);
    m_replaceToggle = new QToolButton(this);
    m_replaceToggle->setObjectName(QStringLiteral("notebookReplaceToggle"));
    m_replaceToggle->setText(QStringLiteral("⇄"));
    m_replaceToggle->setToolTip(ULLocalizedString(QStringLiteral("Remplacer")));
    m_replaceToggle->setCheckable(true);
    m_replaceToggle->setAutoRaise(true);
    fieldRow->addWidget(m_replaceToggle);
    layout->addLayout(fieldRow);
}

void ULNotebookSearchPanel::buildOptionRow(QVBoxLayout *layout)
{
    auto *optionRow = new QHBoxLayout;
    optionRow->setSpacing(2);
    const struct
    {
        const char *label;
        const char *tip;
    } options[] = {
        {"Aa", "Respecter la casse"},
        {"é", "Respecter les accents"},
        {"Mot", "Mots entiers"},
        {".*", "Expression régulière"},
    };
    // Buttons are appended in the order of the table, which options() and setOptions() rely on.
    // The strings are read as UTF-8 because some hold accented letters.
    for (const auto &option : options) {
        auto *button = new QToolButton(this);
        button->setText(ULLocalizedString(QString::fromUtf8(option.label)));
        button->setToolTip(ULLocalizedString(QString::fromUtf8(option.tip)));
        button->setCheckable(true);
        button->setAutoRaise(true);
        connect(button, &QToolButton::toggled, this, &ULNotebookSearchPanel::startSearch);
        optionRow->addWidget(button);
        m_optionButtons.append(button);
    }
    optionRow->addStretch(1);
    layout->addLayout(optionRow);
}

void ULNotebookSearchPanel::buildReplaceRow(QVBoxLayout *layout)
{
    m_replaceRow = new QWidget(this);
    auto *replaceLayout = new QHBoxLayout(m_replaceRow);
    replaceLayout->setContentsMargins(0, 0, 0, 0);
    replaceLayout->setSpacing(4);
    m_replace = new QLineEdit(m_replaceRow);
    m_replace->setObjectName(QStringLiteral("notebookReplaceField"));
    m_replace->setPlaceholderText(ULLocalizedString(QStringLiteral("Remplacer par")));
    m_replace->installEventFilter(this);
    replaceLayout->addWidget(m_replace, 1);
    m_replaceAll =
        new QPushButton(ULLocalizedString(QStringLiteral("Tout remplacer…")), m_replaceRow);
    m_replaceAll->setObjectName(QStringLiteral("notebookReplaceAllButton"));
    replaceLayout->addWidget(m_replaceAll);
    // Matches the toggle, which starts unchecked: toggled comes on a change and would not hide the
    // row at first.
    m_replaceRow->setVisible(false);
    layout->addWidget(m_replaceRow);

    // A child of the panel and not of the replace row, so undoing stays within reach when that row
    // is folded away.
    m_undo = new QPushButton(ULLocalizedString(QStringLiteral("Annuler le remplacement")), this);
    m_undo->setObjectName(QStringLiteral("notebookUndoReplaceButton"));
    m_undo->setVisible(false);
    layout->addWidget(m_undo);
}

void ULNotebookSearchPanel::buildResultList(QVBoxLayout *layout)
{
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("notebookSearchStatus"));
    m_status->setWordWrap(true);
    // A palette set on the label keeps its colour, so the same function runs once now and is given
    // to the theme to run again.
    const auto colourStatus = [status = m_status] {
        QPalette palette = status->palette();
        palette.setColor(QPalette::WindowText, ULTheme::faintInkColor());
        status->setPalette(palette);
    };
    colourStatus();
    ULTheme::whenChanged(m_status, colourStatus);
    m_status->setVisible(false);
    layout->addWidget(m_status);

    m_results = new QTreeWidget(this);
    m_results->setObjectName(QStringLiteral("notebookSearchResults"));
    m_results->setHeaderHidden(true);
    m_results->setRootIsDecorated(false);
    m_results->setIndentation(10);
    // Lets the view measure one row for all, which keeps long lists quick; rows must therefore
    // have the same height.
    m_results->setUniformRowHeights(true);
    m_results->setFrameShape(QFrame::NoFrame);
    // A view does not own its delegate, so the tree is made its parent to have it deleted along
    // with it.
    m_results->setItemDelegate(new ULSearchResultDelegate(m_results));
    m_results->setFont(ULTheme::sidebarFont());
    m_results->installEventFilter(this);
    m_results->setVisible(false);
    layout->addWidget(m_results, 1);
}

// The worker, a child, stops its threads as it goes, and never waits long on them.
ULNotebookSearchPanel::~ULNotebookSearchPanel() = default;

void ULNotebookSearchPanel::focusSearch()
{
    m_field->setFocus(Qt::ShortcutFocusReason);
    // With the old query selected, typing replaces it.
    m_field->selectAll();
}

// Clearing the field runs startSearch() with no text, which cancels the worker, hides the list and
// announces the change. If the field is already empty, nothing happens.
void ULNotebookSearchPanel::dismiss()
{
    m_field->clear();
}

// Runs the same query again on pages newly asked of the provider.
void ULNotebookSearchPanel::searchAgain()
{
    startSearch();
}

// True once a search has started on a field with text, even if nothing matched.
bool ULNotebookSearchPanel::isShowingResults() const
{
    return m_shown;
}

ULSearchOptions ULNotebookSearchPanel::options() const
{
    ULSearchOptions options;
    options.matchCase = m_optionButtons.at(CaseButton)->isChecked();
    options.matchAccents = m_optionButtons.at(AccentsButton)->isChecked();
    options.wholeWords = m_optionButtons.at(WordsButton)->isChecked();
    options.regularExpression = m_optionButtons.at(RegexButton)->isChecked();
    return options;
}

// setChecked() emits toggled when the state changes, so each option that differs starts a search
// anew; results of the earlier ones are dropped by their generation.
void ULNotebookSearchPanel::setOptions(const ULSearchOptions &options)
{
    m_optionButtons.at(CaseButton)->setChecked(options.matchCase);
    m_optionButtons.at(AccentsButton)->setChecked(options.matchAccents);
    m_optionButtons.at(WordsButton)->setChecked(options.wholeWords);
    m_optionButtons.at(RegexButton)->setChecked(options.regularExpression);
}

QString ULNotebookSearchPanel::query() const
{
    return m_field->text();
}

QString ULNotebookSearchPanel::replacement() const
{
    return m_replace->text();
}

void ULNotebookSearchPanel::setUndoAvailable(bool available)
{
    m_undo->setVisible(available);
}

void ULNotebookSearchPanel::startSearch()
{
    const QString text = m_field->text();
    const bool shown = !text.isEmpty();
    m_results->clear();
    // clear() has deleted the rows, and a new row could take the address of an old one: Return
    // would then think it already opened.
    m_activated = nullptr;
    m_chosen = false;
    m_matchCount = 0;
    m_pageCount = 0;
    m_rowCount = 0;
    if (!shown) {
        m_worker->cancel();
        m_searching = false;
        m_results->setVisible(false);
        m_status->setVisible(false);
    } else {
        m_searching = true;
        m_results->setVisible(true);
        // Without a provider the search is given an empty list of pages.
        const QList<ULSearchPage> pages = m_provider ? m_provider() : QList<ULSearchPage>();
        m_generation = m_worker->start(pages, text, options(), m_language);
        updateStatus();
    }
    // Announced on a change and not at each letter: typing "a" then "ab" emits once. m_shown is
    // set first, so a listener asking isShowingResults() gets the new answer.
    if (shown != m_shown) {
        m_shown = shown;
        emit resultsShownChanged(shown);
    }
}

// Builds the rows of one page outside the tree; the caller owns them until it inserts the top one.
// It also adds to m_rowCount, so it must be called once for a result.
QTreeWidgetItem *ULNotebookSearchPanel::itemForResult(const ULPageResult &result)
{
    auto *page = new QTreeWidgetItem;
    page->setText(0, titleOf(result));
    page->setData(0, PathRole, result.path);
    page->setData(0, IndexRole, result.index);
    page->setData(0, StartRole, qsizetype(0));
    // A length of zero marks a row that leads to the page and not to a match. addResults() and
    // Return in eventFilter() look for lengths above zero.
    page->setData(0, LengthRole, qsizetype(0));
    page->setData(0, SectionRole, ULSectionIndex(result.section));
    page->setData(0, CountRole, result.matchCount);
    if (!result.titleMatches.isEmpty()) {
        // SpanRole holds one stretch of the row's text, start as x and length as y, so the first
        // title match alone is kept: "chat" in "Le chat noir" gives (3, 4).
        const ULTextSpan &span = result.titleMatches.first();
        page->setData(0, SpanRole, QPoint(int(span.start), int(span.length)));
    }
    if (!result.matchedTags.isEmpty()) {
        auto *tags = new QTreeWidgetItem(page);
        const QString format = ULLocalizedString(QStringLiteral("Tags : %1"));
        // The words before the tags shift the stretch: "Tags : " is 7 characters, so a first tag
        // "voyage" gives (7, 6). Measuring the localized text keeps this right in other languages.
        const QString label = format.left(format.indexOf(QStringLiteral("%1")));
        tags->setText(0, format.arg(result.matchedTags.join(QStringLiteral(", "))));
        tags->setData(0, PathRole, result.path);
        tags->setData(0, StartRole, qsizetype(0));
        tags->setData(0, LengthRole, qsizetype(0));
        tags->setData(0, SpanRole,
                      QPoint(int(label.size()), int(result.matchedTags.first().size())));
    }
    // Two limits apply: the rows left for the whole list and those allowed for one page. With 5
    // matches, 2 rows left and a page limit above 2, it shows 2. Once the list is full it shows 0,
    // and the page still gets its top row.
    const qsizetype shown =
        std::clamp<qsizetype>(std::min<qsizetype>(result.matches.size(), MaximumRows - m_rowCount),
                              0, MaximumRowsPerPage);
    m_rowCount += int(shown);
    for (qsizetype i = 0; i < shown; ++i) {
        const ULSearchMatch &match = result.matches.at(i);
        auto *row = new QTreeWidgetItem(page);
        row->setText(0, match.context);
        row->setToolTip(0, ULLocalizedString(QStringLiteral("Ligne %1")).arg(match.line));
        row->setData(0, PathRole, result.path);
        row->setData(0, StartRole, match.span.start);
        row->setData(0, LengthRole, match.span.length);
        // This stretch lies within the context shown, whereas StartRole and LengthRole give the
        // match's own span for opening it.
        row->setData(0, SpanRole,
                     QPoint(int(match.contextSpan.start), int(match.contextSpan.length)));
    }
    if (result.tooComplex) {
        // The regular expression gave up on this page: the writer sees it, the other pages are
        // still searched.
        auto *complex = new QTreeWidgetItem(page);
        complex->setText(0, ULLocalizedString(QStringLiteral("Expression trop complexe")));
        complex->setData(0, PathRole, result.path);
        complex->setData(0, StartRole, qsizetype(0));
        complex->setData(0, LengthRole, qsizetype(0));
    }
    // Compared with the full count and not with the matches kept: 12 found and 5 shown gives "… et
    // 7 de plus", whichever limit cut them.
    if (result.matchCount > shown) {
        auto *more = new QTreeWidgetItem(page);
        more->setText(
            0,
            ULLocalizedString(QStringLiteral("… et %1 de plus")).arg(result.matchCount - shown));
        more->setData(0, PathRole, result.path);
        more->setData(0, StartRole, qsizetype(0));
        more->setData(0, LengthRole, qsizetype(0));
    }
    return page;
}

void ULNotebookSearchPanel::addResults(quint64 generation, const QList<ULPageResult> &results)
{
    // A batch from an earlier query can still arrive after a new search began, and would mix its
    // pages into the new list.
    if (generation != m_generation)
        return;
    for (const ULPageResult &result : results) {
        // Results come in as their pages finish: each goes where its page is in the sidebar.
        int low = 0;
        // A binary search for the first page whose index is not below the new one, which needs the
        // top rows in order; inserting at that place keeps them so. With pages 2, 5, 9 and a
        // result 7, middle 1 gives low 2, middle 2 gives high 2, and the page goes between 5 and
        // 9.
        int high = m_results->topLevelItemCount();
        while (low < high) {
            const int middle = (low + high) / 2;
            if (m_results->topLevelItem(middle)->data(0, IndexRole).toInt() < result.index)
                low = middle + 1;
            else
                high = middle;
        }
        QTreeWidgetItem *page = itemForResult(result);
        m_results->insertTopLevelItem(low, page);
        // Expanding has no effect on a row outside a tree, so it comes after the insertion.
        page->setExpanded(true);
        m_matchCount += result.matchCount;
        ++m_pageCount;
    }
    // Until the writer moves, Return goes to the first match of the list as it stands: results
    // arrive in any order, and an earlier page may come after a later one.
    if (!m_chosen) {
        QTreeWidgetItem *first = nullptr;
        for (int p = 0; p < m_results->topLevelItemCount() && !first; ++p) {
            QTreeWidgetItem *page = m_results->topLevelItem(p);
            for (int i = 0; i < page->childCount() && !first; ++i) {
                // Rows for tags, for a complex expression or for the remainder have length zero
                // and are passed over.
                if (page->child(i)->data(0, LengthRole).value<qsizetype>() > 0)
                    first = page->child(i);
            }
        }
        // When no row is a match in the text, as when a title alone matched, the first page stands
        // in.
        if (!first)
            first = m_results->topLevelItem(0);
        // NoUpdate makes the row current without selecting it. m_chosen stays false, so the next
        // batch may move it again.
        if (first)
            m_results->setCurrentItem(first, 0, QItemSelectionModel::NoUpdate);
    }
    updateStatus();
}

void ULNotebookSearchPanel::searchFinished(quint64 generation)
{
    if (generation != m_generation)
        return;
    // With no page found, the status now turns from "Recherche…" to "Aucun résultat".
    m_searching = false;
    updateStatus();
}

void ULNotebookSearchPanel::queryInvalid(quint64 generation, const QString &message)
{
    if (generation != m_generation)
        return;
    // The text is set here because updateStatus(), with no page counted, would write "Aucun
    // résultat". An empty message leaves the line blank.
    m_searching = false;
    m_status->setVisible(true);
    m_status->setText(
        message.isEmpty()
            ? QString()
            : ULLocalizedString(QStringLiteral("Expression invalide (%1)")).arg(message));
}

void ULNotebookSearchPanel::updateStatus()
{
    // startSearch() calls this before it sets m_shown, so at the first letter the field's text is
    // what makes the line visible.
    m_status->setVisible(m_shown || !m_field->text().isEmpty());
    if (m_pageCount == 0) {
        m_status->setText(m_searching ? ULLocalizedString(QStringLiteral("Recherche…"))
                                      : ULLocalizedString(QStringLiteral("Aucun résultat")));
        return;
    }
    // The plural is chosen for each number apart, as in "3 occurrences dans 1 page". While the
    // search runs these are the totals so far.
    const QString matches = ULLocalization::isPlural(quint64(m_matchCount))
                                ? ULLocalizedString(QStringLiteral("%1 occurrences"))
                                : ULLocalizedString(QStringLiteral("%1 occurrence"));
    const QString pages = ULLocalization::isPlural(quint64(m_pageCount))
                              ? ULLocalizedString(QStringLiteral("%1 pages"))
                              : ULLocalizedString(QStringLiteral("%1 page"));
    m_status->setText(ULLocalizedString(QStringLiteral("%1 dans %2"))
                          .arg(matches.arg(m_matchCount), pages.arg(m_pageCount)));
}

// Goes through the rows as they stand on screen, pages and tags included, unlike Return, which
// looks for matches. With no current row either direction takes the first; at either end nothing
// moves.
void ULNotebookSearchPanel::moveCurrent(int step)
{
    QTreeWidgetItem *current = m_results->currentItem();
    QTreeWidgetItem *next = nullptr;
    if (!current)
        next = m_results->topLevelItem(0);
    else
        next = step > 0 ? m_results->itemBelow(current) : m_results->itemAbove(current);
    if (next) {
        // From here on addResults() leaves the current row alone when more pages arrive.
        m_chosen = true;
        m_results->setCurrentItem(next);
        m_results->scrollToItem(next);
    }
}

void ULNotebookSearchPanel::activate(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Both are set before the signal: if a listener restarts the search, startSearch() resets them
    // and nothing here puts back a pointer to a deleted row.
    m_activated = item;
    m_chosen = true;
    emit resultActivated(item->data(0, PathRole).toString(),
                         item->data(0, StartRole).value<qsizetype>(),
                         item->data(0, LengthRole).value<qsizetype>());
}

// Serves the search field, the replacement field and the list. Returning true keeps a key from the
// widget it was meant for.
bool ULNotebookSearchPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape) {
        // Clears the query before the signal, so a listener finds the results already gone.
        dismiss();
        emit dismissedFromKeyboard();
        return true;
    }
    if (watched == m_field) {
        switch (key->key()) {
        case Qt::Key_Down:
            moveCurrent(1);
            return true;
        case Qt::Key_Up:
            moveCurrent(-1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // Return opens the row chosen; pressed again, it goes on to the next match.
            QTreeWidgetItem *current = m_results->currentItem();
            // Return on a row just opened looks further down for a row with a length, across
            // pages. After the last match none is found, and the same row is opened again.
            if (current && current == m_activated) {
                for (QTreeWidgetItem *next = m_results->itemBelow(current); next;
                     next = m_results->itemBelow(next)) {
                    if (next->data(0, LengthRole).value<qsizetype>() > 0) {
                        current = next;
                        break;
                    }
                }
            }
            if (current) {
                m_results->setCurrentItem(current);
                m_results->scrollToItem(current);
            }
            activate(current);
            return true;
        }
        default:
            break;
        }
    } else if (watched == m_results &&
               (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        // In the list, Return opens the current row again and does not go on to the next;
        // activate() ignores a null row.
        activate(m_results->currentItem());
        return true;
    }
    // Other keys go on to their widget: letters to the fields, arrows to the list, Return to the
    // replacement field.
    return QWidget::eventFilter(watched, event);
}
