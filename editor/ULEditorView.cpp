/*
 * Builds the page editor and runs the traffic between its text, its bars and its preview. An edit
 * restarts a single-shot timer, and when it fires the preview is updated and the words are
 * counted. A new page takes the same way, but the text's first paint cuts the wait short.
 * ULEditorPreview does the preview's work and reads the text, the base address, the language and
 * the visibility back from here, so these are set before it is asked to update. A new page, theme
 * or language first marks the document for a whole reload.
 */
#include "ULEditorView.h"

#include "ULDayProgressView.h"
#include "ULDividerSplitter.h"
#include "ULEditorPreview.h"
#include "ULFindBar.h"
#include "ULFormat.h"
#include "ULFormatBarView.h"
#include "ULJoinLinesOffer.h"
#include "ULLocalization.h"
#include "ULMarkdown.h"
#include "ULPageLinkFollower.h"
#include "ULPageTextView.h"
#include "ULPreferences.h"
#include "ULPreview.h"
#include "ULPreviewEngine.h"
#include "ULPreviewImages.h"
#include "ULProjectItem.h"
#include "ULSpellChecker.h"
#include "ULSpellingUnderliner.h"
#include "ULTagBarView.h"
#include "ULTheme.h"
#include "ULTokenField.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

ULEditorView::URLOpener &urlOpener()
{
    // Shared by all editors; while it is empty, openLink() hands links to the desktop.
    static ULEditorView::URLOpener opener;
    return opener;
}

// A folder's address needs its final slash, or "image.png" would resolve in the parent folder.
QUrl folderPath(const QUrl &url)
{
    if (!url.isLocalFile() || url.path().endsWith(QLatin1Char('/')))
        return url;
    // From /home/notes, "image.png" would resolve to /home/image.png; from /home/notes/ it gives
    // /home/notes/image.png.
    QUrl folder = url;
    folder.setPath(url.path() + QLatin1Char('/'));
    return folder;
}

// Which links of the preview go to the desktop's programs: web and mail addresses only.
bool opensURLExternally(const QUrl &url)
{
    // Other schemes, file: among them, get false, and openLink() then leaves the link alone.
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto");
}

} // namespace

// The order here is a chain of needs. The preview object takes the pane that buildPanes() makes,
// applyTheme() colours the notice, the offer, the bars and the panes, and setPreviewVisible() uses
// the button, the splitter and the preview. The text's and the tag field's signals are connected
// last, so nothing done while building passes for an edit.
ULEditorView::ULEditorView(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);

    m_previewTimer = new QTimer(this);
    // Starting a running timer begins its wait again: edits at 0, 200 and 400 ms give a single
    // update, at 700 ms.
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(PreviewDelay);
    connect(m_previewTimer, &QTimer::timeout, this, &ULEditorView::previewTimerFired);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildFormatBar();
    buildTagBar();
    buildPanes();
    m_pagePreview = new ULEditorPreview(this, m_previewPane);
    connect(m_pagePreview, &ULEditorPreview::loaded, this, &ULEditorView::previewDidLoad);
    connect(m_pagePreview, &ULEditorPreview::updated, this, &ULEditorView::previewDidUpdate);
    connect(m_pagePreview, &ULEditorPreview::linkClicked, this, &ULEditorView::openLink);
    m_readOnlyNotice = new QLabel(this);
    m_readOnlyNotice->setObjectName(QStringLiteral("readOnlyNotice"));
    m_readOnlyNotice->setWordWrap(true);
    m_readOnlyNotice->setFont(ULTheme::systemFont(12));
    m_readOnlyNotice->setContentsMargins(12, 6, 12, 6);
    m_readOnlyNotice->hide();
    // The order of adding is the order on screen, whatever was built first. The notice and the
    // offer sit above the bars, and the panes' stretch of 1 gives them the spare height.
    column->addWidget(m_readOnlyNotice);
    m_joinOffer = new ULJoinLinesOffer(this);
    connect(m_joinOffer, &ULJoinLinesOffer::answered, this, &ULEditorView::joinLinesOfferAnswered);
    column->addWidget(m_joinOffer);
    column->addWidget(m_formatBar);
    column->addWidget(m_tagBar);
    column->addWidget(m_splitView, 1);

    applyTheme();
    ULTheme::whenChanged(this, [this] { applyTheme(); });

    setTabOrder(m_previewButton, tagField());
    setTabOrder(tagField(), m_textView);

    // With no stored choice the preview is shown, and setPreviewVisible() then stores that as the
    // choice.
    const QVariant stored = ULPreferences::value(QLatin1String(PreviewVisibleKey));
    setPreviewVisible(stored.isValid() ? stored.toBool() : true);

    connect(m_textView, &ULPageTextView::textDidChange, this, &ULEditorView::textViewDidChange);
    connect(m_textView->pageLinks(), &ULPageLinkFollower::linkActivated, this,
            &ULEditorView::pageLinkActivated);
    m_textView->viewport()->installEventFilter(this);
    connect(m_textView->verticalScrollBar(), &QScrollBar::valueChanged, m_pagePreview,
            &ULEditorPreview::syncScroll);
    connect(tagField(), &ULTokenField::textChanged, this, &ULEditorView::tagsDidChange);
    connect(tagField(), &ULTokenField::editingFinished, this, &ULEditorView::tagsDidEndEditing);
}

ULEditorView::~ULEditorView()
{
    // No late answer of the text, the timer or the browser engine may reach a half-gone editor.
    m_previewTimer->stop();
    disconnect(m_textView, nullptr, this, nullptr);
    // This connection runs from the scroll bar straight to the preview object, so cutting those to
    // the editor does not cover it.
    disconnect(m_textView->verticalScrollBar(), nullptr, m_pagePreview, nullptr);
    disconnect(m_textView->pageLinks(), nullptr, this, nullptr);
    disconnect(tagField(), nullptr, this, nullptr);
    disconnect(m_pagePreview, nullptr, this, nullptr);
    // Deleted by hand, before the child widgets go: its destructor deletes the preview that lives
    // in m_previewPane, so the pane must still be there.
    delete m_pagePreview;
    m_pagePreview = nullptr;
}

void ULEditorView::buildFormatBar()
{
    m_formatBar = new ULFormatBarView(this);
    // The bar is laid out for a nominal width; what is anchored right follows the real one.
    const int nominalWidth = 800;
    m_formatBar->resize(nominalWidth, ULFormatBarView::Height);

    int x = 10;
    // Sets buttons from left to right, 4 pixels apart, and keeps their height in the bar. The
    // three headings, 34 wide, land at 10, 48 and 86; x is then 124, and the gap puts the bold
    // button at 134.
    const auto place = [&x](QPushButton *button) {
        button->move(x, button->y());
        x += button->width() + 4;
    };
    const auto gap = [&x] { x += 10; };

    for (int level = 1; level <= 3; ++level) {
        const QString title = ULFormat(ULLocalizedString(QStringLiteral("T%ld")), {level});
        const QString tip = ULFormat(
            ULLocalizedString(QStringLiteral("Titre de niveau %ld (Ctrl+%ld)")), {level, level});
        QPushButton *button = barButtonWithTitle(
            title, tip, [this](QPushButton *sender) { formatHeading(sender); }, 34);
        // The three buttons call the same formatHeading() with themselves as sender, and this
        // number tells it the level.
        button->setProperty("tag", level);
        button->setFont(ULTheme::systemFont(13 - level, true));
        place(button);
    }
    gap();

    QPushButton *bold = barButtonWithTitle(
        ULLocalizedString(QStringLiteral("G")), ULLocalizedString(QStringLiteral("Gras (Ctrl+B)")),
        [this](QPushButton *sender) { formatBold(sender); }, 30);
    bold->setFont(ULTheme::systemFont(13, true));
    place(bold);

    QPushButton *italic = barButtonWithTitle(
        QStringLiteral("I"), ULLocalizedString(QStringLiteral("Italique (Ctrl+I)")),
        [this](QPushButton *sender) { formatItalic(sender); }, 30);
    QFont italicFont =
        ULTheme::hasGeorgia() ? QFont(QStringLiteral("Georgia")) : ULTheme::systemFont(13);
    // A QFont made from a family name alone has the application's default size, so the size is set
    // here for either font.
    italicFont.setPixelSize(13);
    italicFont.setItalic(true);
    italic->setFont(italicFont);
    place(italic);

    QPushButton *strike = barButtonWithTitle(
        QStringLiteral("S"), ULLocalizedString(QStringLiteral("Barré")),
        [this](QPushButton *sender) { formatStrikethrough(sender); }, 30);
    QFont strikeFont = ULTheme::systemFont(12);
    strikeFont.setStrikeOut(true);
    strike->setFont(strikeFont);
    place(strike);
    gap();

    place(barButtonWithTitle(
        QStringLiteral("\u275D"), ULLocalizedString(QStringLiteral("Citation (Ctrl+')")),
        [this](QPushButton *sender) { formatQuote(sender); }, 30));
    place(barButtonWithTitle(
        ULLocalizedString(QStringLiteral("• Liste")),
        ULLocalizedString(QStringLiteral("Liste à puces")),
        [this](QPushButton *sender) { formatBulletList(sender); }, 58));
    place(barButtonWithTitle(
        ULLocalizedString(QStringLiteral("1. Liste")),
        ULLocalizedString(QStringLiteral("Liste numérotée")),
        [this](QPushButton *sender) { formatNumberedList(sender); }, 58));
    gap();

    place(barButtonWithTitle(
        QStringLiteral("\u2766"), ULLocalizedString(QStringLiteral("Séparateur de scène")),
        [this](QPushButton *sender) { formatSeparator(sender); }, 30));
    place(barButtonWithTitle(
        ULLocalizedString(QStringLiteral("Lien")),
        ULLocalizedString(QStringLiteral("Lien (Ctrl+K)")),
        [this](QPushButton *sender) { formatLink(sender); }, 42));

    // Made without barButtonWithTitle(), so it is not in m_formatButtons and stays enabled on a
    // read-only page.
    m_previewButton = new QPushButton(ULLocalizedString(QStringLiteral("Aperçu")), m_formatBar);
    m_previewButton->setToolTip(
        ULLocalizedString(QStringLiteral("Afficher ou masquer l'aperçu (Ctrl+Alt+P)")));
    m_previewButton->setCheckable(true);
    m_previewButton->setFont(ULTheme::systemFont(12));
    m_previewButton->setFocusPolicy(Qt::TabFocus);
    // At the nominal width the button runs from 720 to 790, 10 from the edge, and the word count
    // from 590 to 710, 10 before the button.
    m_previewButton->setGeometry(nominalWidth - 80, 6, 70, 24);
    // A click has already flipped the check mark; setPreviewVisible() sets it again from
    // m_previewVisible, so the two stay in step. Its setChecked() does not send clicked, so there
    // is no loop.
    connect(m_previewButton, &QPushButton::clicked, this,
            [this] { togglePreview(m_previewButton); });
    m_formatBar->anchorRight(m_previewButton);

    m_wordCountLabel = new QLabel(m_formatBar);
    m_wordCountLabel->setGeometry(nominalWidth - 210, 10, 120, 16);
    m_wordCountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_wordCountLabel->setFont(ULTheme::systemFont(11));
    m_wordCountLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    m_formatBar->anchorRight(m_wordCountLabel);
    // Inside the label, which the bar keeps at its distance from the right edge.
    m_dayProgress = new ULDayProgressView(m_wordCountLabel);
    placeDayProgress();
}

void ULEditorView::placeDayProgress()
{
    // The count is aligned right, so the bar's place depends on the text's width and must be
    // worked out again after each change of text. In a label 120 wide, a text of 50 and a bar of
    // 46 give x = 120 - 50 - 6 - 46 = 18. A text too long for both gives 0, the label's left edge.
    const int text = m_wordCountLabel->fontMetrics().horizontalAdvance(m_wordCountLabel->text());
    const int x = std::max(0, m_wordCountLabel->width() - text - 6 - m_dayProgress->width());
    m_dayProgress->move(x, (m_wordCountLabel->height() - m_dayProgress->height()) / 2);
}

QPushButton *ULEditorView::barButtonWithTitle(const QString &title, const QString &toolTip,
                                              const std::function<void(QPushButton *)> &action,
                                              int width)
{
    auto *button = new QPushButton(title, m_formatBar);
    button->setToolTip(toolTip);
    button->setFont(ULTheme::systemFont(12));
    // Only the height in the bar and the size count here; place() in buildFormatBar() sets the x.
    button->setGeometry(0, 6, width, 24);
    // Reachable with Tab, but a click leaves the keyboard with the text.
    button->setFocusPolicy(Qt::TabFocus);
    button->setAccessibleName(toolTip);
    connect(button, &QPushButton::clicked, this, [button, action] { action(button); });
    // Appended as they are made, which is from left to right; setReadOnlyNotice() disables the
    // buttons through this list.
    m_formatButtons.append(button);
    return button;
}

void ULEditorView::buildTagBar()
{
    m_tagBar = new ULTagBarView(this);
}

void ULEditorView::buildPanes()
{
    m_splitView = new ULDividerSplitter(Qt::Horizontal, ULTheme::edgeColor(0.15), this);
    m_splitView->setHandleWidth(1);
    m_splitView->setChildrenCollapsible(false);
    m_splitView->setOpaqueResize(true);

    m_textPane = new QWidget(m_splitView);
    m_textPane->setMinimumWidth(MinimumPaneWidth);
    auto *textColumn = new QVBoxLayout(m_textPane);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(0);
    m_textView = new ULPageTextView(m_textPane);
    // The find bar and the text view know each other, so the view is made first and told of the
    // bar after. The layout still puts the bar above the text.
    m_findBar = new ULFindBar(m_textView, m_textPane);
    m_textView->setFindBar(m_findBar);
    textColumn->addWidget(m_findBar);
    textColumn->addWidget(m_textView, 1);

    m_previewPane = new QWidget(m_splitView);
    m_previewPane->setMinimumWidth(MinimumPaneWidth);
    m_previewPane->setAutoFillBackground(true);
    // Left empty for now: ULEditorPreview::ensure() adds the preview's widget to this layout when
    // the preview is first shown.
    auto *previewColumn = new QVBoxLayout(m_previewPane);
    previewColumn->setContentsMargins(0, 0, 0, 0);

    m_splitView->addWidget(m_textPane);
    m_splitView->addWidget(m_previewPane);
    m_splitView->setStretchFactor(0, 1);
    m_splitView->setStretchFactor(1, 1);
    // Installed once the text view exists, because eventFilter() asks for its viewport at each
    // event it sees.
    m_splitView->installEventFilter(this);
}

void ULEditorView::applyTheme()
{
    // Changes one role in a copy of the widget's palette, so its other colours stay as they are.
    const auto setColor = [](QWidget *widget, QPalette::ColorRole role, const QColor &color) {
        QPalette palette = widget->palette();
        palette.setColor(role, color);
        widget->setPalette(palette);
    };
    // Style sheets first: setting one again restyles the widgets inside it and puts back the
    // palettes they had, so the palettes are set after.
    m_readOnlyNotice->setStyleSheet(ULTheme::noticeStyleSheet());
    m_joinOffer->setStyleSheet(ULTheme::noticeStyleSheet());
    m_formatBar->setStyleSheet(ULTheme::formatBarStyleSheet());
    setColor(this, QPalette::Window, ULTheme::paperColor());
    setColor(m_previewPane, QPalette::Window, ULTheme::paperColor());
    setColor(m_wordCountLabel, QPalette::WindowText, ULTheme::faintInkColor());
    m_formatBar->update();
    m_tagBar->update();
    m_splitView->setDividerColor(ULTheme::edgeColor(0.15));
    // Null in the constructor and until the preview is first shown; it is then created with the
    // colours of that moment.
    if (ULPreview *preview = m_pagePreview->preview()) {
        // The colours are the document's: a whole new one is loaded, now or when next shown.
        preview->setPaperColor(ULTheme::paperColor());
        m_pagePreview->reloadWhole();
        m_pagePreview->update();
    }
}

void ULEditorView::setText(const QString &text, const QUrl &baseURL, const QString &pageKey)
{
    // Set before any update below, since the preview asks baseURL() for the folder of its pictures
    // and links.
    m_baseURL = folderPath(baseURL);
    // A wait begun by an edit of the previous page ends here; what follows brings the preview up
    // to date by itself.
    m_previewTimer->stop();
    m_textView->setPageText(text, pageKey);
    // Without this the new page would be swapped into the old page's document, which was loaded
    // with the old base address.
    m_pagePreview->reloadWhole();
    if (m_previewVisible && m_textView->isVisible()) {
        // The new text is painted first; the preview's conversion and layout follow on the
        // next pass after that paint (or after the usual delay, should no paint come).
        m_pagePreview->setNeedsUpdate();
        m_previewAfterPaint = true;
        m_previewTimer->start();
    } else {
        // Converts at once when the text is not on screen, as no paint is to be expected; with the
        // preview hidden, it only notes that an update is due.
        m_pagePreview->update();
    }
    updateWordCount();
}

void ULEditorView::replaceTextKeepingPlace(const QString &text)
{
    // Numbers, not a cursor: a cursor would follow the text being replaced.
    const int anchor = m_textView->textCursor().anchor();
    const int position = m_textView->textCursor().position();
    QScrollBar *vertical = m_textView->verticalScrollBar();
    QScrollBar *horizontal = m_textView->horizontalScrollBar();
    const int top = vertical->value();
    const int left = horizontal->value();
    const bool focused = m_textView->hasFocus();
    // The same page key and the same base address: m_baseURL already has its final slash, so
    // folderPath() returns it as it is.
    setText(text, m_baseURL, m_textView->pageKey());

    // characterCount() includes the final paragraph mark, so a text of 10 characters counts 11 and
    // its last caret position is 10. A caret that was at 25 goes to 10; setPosition() would refuse
    // a place past the end.
    const int end = m_textView->document()->characterCount() - 1;
    QTextCursor cursor(m_textView->document());
    // Anchor first, then the position with KeepAnchor: a selection made backwards keeps its
    // direction.
    cursor.setPosition(qMin(anchor, end));
    cursor.setPosition(qMin(position, end), QTextCursor::KeepAnchor);
    m_textView->setTextCursor(cursor);
    const auto restoreScroll = [vertical, horizontal, top, left] {
        vertical->setValue(top);
        horizontal->setValue(left);
    };
    // After setTextCursor(), which may scroll to bring the caret into view.
    restoreScroll();
    // A long text may still be laid out in steps, with a scroll range too short for now.
    if (vertical->value() != top)
        QTimer::singleShot(0, vertical, restoreScroll);
    if (focused)
        m_textView->setFocus(Qt::OtherFocusReason);
}

void ULEditorView::setReadOnlyNotice(const QString &notice)
{
    const bool readOnly = !notice.isEmpty();
    // Before the flags below: Qt's setReadOnly() chooses interaction flags of its own, which would
    // replace them.
    m_textView->setReadOnly(readOnly);
    // Read-only text still shows its caret, so that it can be selected and copied.
    m_textView->setTextInteractionFlags(readOnly ? Qt::TextSelectableByMouse |
                                                       Qt::TextSelectableByKeyboard
                                                 : Qt::TextEditorInteraction);
    for (QPushButton *button : std::as_const(m_formatButtons))
        button->setEnabled(!readOnly);
    // Disabling the bar disables the tag field inside it as well.
    m_tagBar->setEnabled(!readOnly);
    m_readOnlyNotice->setText(notice);
    m_readOnlyNotice->setVisible(readOnly);
}

bool ULEditorView::isReadOnly() const
{
    return m_textView->isReadOnly();
}

QLabel *ULEditorView::readOnlyNotice() const
{
    return m_readOnlyNotice;
}

QString ULEditorView::text() const
{
    return m_textView->pageText();
}

QUrl ULEditorView::baseURL() const
{
    return m_baseURL;
}

QStringList ULEditorView::tags() const
{
    // Normalised on the way out as well as in setTags(), because the field may hold what the user
    // has typed since.
    return ULProjectItem::normalizedTags(tagField()->tokens());
}

void ULEditorView::setTags(const QStringList &tags)
{
    tagField()->setTokens(ULProjectItem::normalizedTags(tags));
}

ULPageTextView *ULEditorView::textView() const
{
    return m_textView;
}

ULTokenField *ULEditorView::tagField() const
{
    return m_tagBar->tokenField();
}

void ULEditorView::setTagFieldDelegate(ULTokenFieldDelegate *delegate)
{
    tagField()->setDelegate(delegate);
}

bool ULEditorView::isPreviewVisible() const
{
    return m_previewVisible;
}

bool ULEditorView::isPreviewLoaded() const
{
    return m_pagePreview->isLoaded();
}

ULPreview *ULEditorView::preview() const
{
    return m_pagePreview->preview();
}

void ULEditorView::setPreviewVisible(bool visible)
{
    // Set first: ULEditorPreview's update() and syncScroll() ask isPreviewVisible() and do nothing
    // useful while it is false.
    m_previewVisible = visible;
    m_previewPane->setVisible(visible);
    m_previewButton->setChecked(visible);
    // The text pane takes the freed width now, not on the next pass of the event loop.
    m_splitView->refresh();
    if (visible) {
        // The first showing creates the engine here. The divider goes back to the middle each time
        // the preview is shown, even if the user had moved it.
        m_pagePreview->ensure();
        centreDivider();
        // Either the text changed while the preview was hidden, or its document is not loaded;
        // otherwise what it holds is still current.
        if (m_pagePreview->needsUpdate() || !m_pagePreview->isLoaded())
            m_pagePreview->update();
    }
    ULPreferences::setValue(QLatin1String(PreviewVisibleKey), visible);
}

void ULEditorView::togglePreview(QObject *)
{
    setPreviewVisible(!m_previewVisible);
}

void ULEditorView::centreDivider()
{
    const int total = m_splitView->width();
    // Before the editor is first laid out the split view has no real width yet.
    if (!m_splitView->isVisible() || total < 2 * MinimumPaneWidth) {
        // Below 480 pixels the two panes cannot both have their 240. eventFilter() tries again
        // when the split view is shown or resized.
        m_centrePending = true;
        return;
    }
    m_centrePending = false;
    // The handle's width comes off the right side: a total of 1001 with a handle of 1 gives 500
    // and 500, and a total of 1000 gives 500 and 499.
    const int half = int(std::floor(total * 0.5));
    m_splitView->setSizes({half, total - half - m_splitView->handleWidth()});
}

// Watches two events without holding them back: the text's first paint after setText(), which
// starts the preview's update, and the split view getting a real size, which lets a waiting
// divider be centred.
bool ULEditorView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_textView->viewport() && event->type() == QEvent::Paint &&
        m_previewAfterPaint) {
        m_previewAfterPaint = false;
        // A filter runs before the widget handles its event, so the text is not painted yet; a
        // timer of 0 puts the conversion after the paint.
        QTimer::singleShot(0, this, [this] {
            // By then the delay may have run out and done the work, or the preview may have been
            // updated another way; either leaves nothing to do here.
            if (m_pagePreview->needsUpdate() && m_previewTimer->isActive()) {
                // Stopped so that the same text is not converted a second time when the delay
                // ends.
                m_previewTimer->stop();
                previewTimerFired();
            }
        });
    }
    if (watched == m_splitView && m_centrePending && m_previewVisible &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        // Also put off, until the split view has taken its new size. The flag is tested again
        // inside because several events may each have queued a call, and the first to succeed
        // clears it.
        QTimer::singleShot(0, this, [this] {
            if (m_centrePending && m_previewVisible)
                centreDivider();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void ULEditorView::textViewDidChange()
{
    m_previewTimer->start();
    // Sent at once with each edit; only the preview and the word count wait for the timer.
    emit textDidChange();
}

void ULEditorView::previewTimerFired()
{
    // Runs with the preview hidden too: update() then only notes the change, and the words are
    // still counted.
    m_pagePreview->update();
    updateWordCount();
}

void ULEditorView::updateWordCount()
{
    const quint64 count = m_textView->wordCount();
    const QLocale locale(ULLocalization::localeIdentifier());
    const QString word = ULLocalization::isPlural(count)
                             ? ULLocalizedString(QStringLiteral("mots"))
                             : ULLocalizedString(QStringLiteral("mot"));
    m_wordCountLabel->setText(
        ULFormat(QStringLiteral("%@ %@"), {locale.toString(qulonglong(count)), word}));
    // The text's width has changed, and the progress bar's place with it.
    placeDayProgress();
    // Sent after each count, even when the number is the same as before.
    emit wordCountDidChange(count);
}

void ULEditorView::setTextLanguage(const QString &language)
{
    if (language.isEmpty())
        return;
    // Done before the test for an unchanged language: m_textLanguage starts as "fr", so a first
    // call with "fr" would otherwise leave the text view without its checker and typing language.
    m_textView->spelling()->setChecker(ULSpellChecker::forLanguage(language));
    m_textView->setTypingLanguage(language);
    if (language == m_textLanguage)
        return;
    m_textLanguage = language;
    // The language is the document's: a whole new one is loaded.
    m_pagePreview->reloadWhole();
    if (m_pagePreview->preview())
        m_pagePreview->update();
}

void ULEditorView::offerToJoinLines(int width)
{
    m_joinOffer->offer(width);
}

QWidget *ULEditorView::joinLinesOffer() const
{
    return m_joinOffer;
}

void ULEditorView::setJoinsLines(bool joins)
{
    if (joins == m_joinsLines)
        return;
    m_joinsLines = joins;
    // No reloadWhole() here: joined lines change only the body's HTML, which can be replaced in
    // place.
    if (m_pagePreview->preview())
        m_pagePreview->update();
}

QString ULEditorView::textLanguage() const
{
    return m_textLanguage;
}

void ULEditorView::openLink(const QUrl &url)
{
    // Links to other pages are tried first and go to the window as a title; they never reach the
    // desktop.
    if (const QString title = ULPreview::pageLinkTitle(url); !title.isEmpty()) {
        emit pageLinkActivated(title);
        return;
    }
    if (!opensURLExternally(url))
        return;
    // An empty function tests false, which is how a null opener restores the desktop's programs.
    if (const URLOpener &opener = urlOpener())
        opener(url);
    else
        QDesktopServices::openUrl(url);
}

void ULEditorView::setPreviewFactory(PreviewFactory factory)
{
    ULEditorPreview::setFactory(std::move(factory));
}

void ULEditorView::setURLOpener(URLOpener opener)
{
    // Takes effect at the next link followed, in editors already open too, since the opener is
    // looked up at each click.
    urlOpener() = std::move(opener);
}

ULFormatBarView *ULEditorView::formatBar() const
{
    return m_formatBar;
}

ULTagBarView *ULEditorView::tagBar() const
{
    return m_tagBar;
}

QSplitter *ULEditorView::splitView() const
{
    return m_splitView;
}

QWidget *ULEditorView::textPane() const
{
    return m_textPane;
}

QWidget *ULEditorView::previewPane() const
{
    return m_previewPane;
}

QLabel *ULEditorView::wordCountLabel() const
{
    return m_wordCountLabel;
}

ULDayProgressView *ULEditorView::dayProgressView() const
{
    return m_dayProgress;
}

QPushButton *ULEditorView::previewButton() const
{
    return m_previewButton;
}

QList<QPushButton *> ULEditorView::formatButtons() const
{
    // A copy of the list: the caller may change it without touching the editor's own, but the
    // buttons are the same ones.
    return m_formatButtons;
}

ULFindBar *ULEditorView::findBar() const
{
    return m_findBar;
}
