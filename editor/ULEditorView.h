#pragma once

#include "ULDividerSplitter.h"
#include "ULMarkdownCommands.h"
#include "ULTextRange.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QSplitter;
class QTimer;
class ULDayProgressView;
class ULEditorPreview;
class ULJoinLinesOffer;
class ULFindBar;
class ULFormatBarView;
class ULPageTextView;
class ULPreview;
class ULTagBarView;
class ULTokenField;
class ULTokenFieldDelegate;

// The right-hand side of a notebook window: the format bar, the tag bar, and under them the page
// text on paper beside its live HTML preview. The editor knows nothing of files: the window
// hands it a page with setText() and setTags() and reads text() and tags() back to save them.
//
// Typing never waits for the preview: every change restarts a 0.3 s timer, and only when it
// fires is the text converted, the preview's content element replaced in place (the page is
// not reloaded, so it keeps its place) and the words counted. The preview follows the text's
// scrolling one way, opens web and mail links in the desktop's programs and never navigates.
// The preview's engine (see ULPreviewEngine) starts only when the preview is first shown.
//
// For the window:
// - setText(text, baseURL): a new page; baseURL is the folder of the page's file, against
//   which the preview resolves relative images and links. Clears undo; sends no textDidChange().
// - text(), tags(), setTags(): the page's content; tags are normalised as the page file keeps
//   them (trimmed, no commas, no repeats ignoring case).
// - textDidChange(): every edit of the text (typing, a format command, undo, redo).
// - tagsDidChange(): every change in the tag field (typing, tokens added or removed);
//   tagsDidEndEditing(): the user is done with the tags (Return, or the focus left the field).
// - setTagFieldDelegate(): who offers completions and decides which tokens are added.
// - The format commands and togglePreview() are slots that the menu reaches by name; each takes
//   the sender as an optional argument. validateMenuItem() enables them while the editor shows.
class ULEditorView : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char *PreviewVisibleKey = "ULPreviewVisible";
    static constexpr int PreviewDelay = 300;     // milliseconds of quiet before the preview
    static constexpr int MinimumPaneWidth = 240; // the divider stays this far from each side
    static constexpr const char *ContentElementId = "contenu";

    using PreviewFactory = std::function<ULPreview *(QWidget *parent)>;
    using URLOpener = std::function<void(const QUrl &url)>;

    explicit ULEditorView(QWidget *parent = nullptr);
    ~ULEditorView() override;

    // `pageKey` names the page (its file) so that the text view keeps its undo history while
    // another page is shown (see ULPageTextView::setPageText); empty, nothing is kept.
    void setText(const QString &text, const QUrl &baseURL, const QString &pageKey = QString());
    // The page's new text from its file, with the caret, the selection and the scroll kept
    // where they were (as far as the new text reaches). Sends no textDidChange().
    void replaceTextKeepingPlace(const QString &text);
    QString text() const;
    QUrl baseURL() const;
    QStringList tags() const;
    void setTags(const QStringList &tags);
    // The language the text is written in ("fr", "en_GB"...): the spelling dictionary and the
    // preview's language, and with it its hyphenation.
    void setTextLanguage(const QString &language);
    QString textLanguage() const;
    // Whether the preview joins the lines of a paragraph (a notebook of hard-wrapped pages) or
    // shows each line break.
    void setJoinsLines(bool joins);
    bool joinsLines() const { return m_joinsLines; }
    // Offers, in a bar above the text that takes no keys, to join the lines of pages that look
    // hard-wrapped at `width` columns; answered by joinLinesOfferAnswered.
    void offerToJoinLines(int width);
    QWidget *joinLinesOffer() const;

    // A page that may be read but not written: the text takes no typing, the tag field and the
    // format commands do nothing, and `notice` says why above the text. An empty notice makes
    // the page editable again.
    void setReadOnlyNotice(const QString &notice);
    bool isReadOnly() const;
    QLabel *readOnlyNotice() const;

    ULPageTextView *textView() const;
    ULTokenField *tagField() const;
    // Not owned; null removes it.
    void setTagFieldDelegate(ULTokenFieldDelegate *delegate);

    bool isPreviewVisible() const;
    void setPreviewVisible(bool visible);
    // Whether the preview's document has finished loading (in-place updates need it).
    bool isPreviewLoaded() const;
    // The preview, or null while it has never been shown.
    ULPreview *preview() const;

    // The edit behind the format commands: one undoable edit that selects `selecting` and gives
    // the keyboard back to the text; false when refused.
    bool replaceRange(ULTextRange range, const QString &string, ULTextRange selecting);

    ULFormatBarView *formatBar() const;
    ULTagBarView *tagBar() const;
    QSplitter *splitView() const;
    QWidget *textPane() const;
    QWidget *previewPane() const;
    QLabel *wordCountLabel() const;
    // The bar of today's progress toward the day's goal, just before the count's text; the
    // window sets what it shows.
    ULDayProgressView *dayProgressView() const;
    QPushButton *previewButton() const;
    // The format buttons from left to right (the preview button is not one of them).
    QList<QPushButton *> formatButtons() const;
    ULFindBar *findBar() const;

    // The engine of every preview created afterwards; null restores the chosen engine.
    static void setPreviewFactory(PreviewFactory factory);
    // Who opens the links; null restores the desktop's programs.
    static void setURLOpener(URLOpener opener);

public slots:
    void formatBold(QObject *sender = nullptr);
    void formatItalic(QObject *sender = nullptr);
    void formatStrikethrough(QObject *sender = nullptr);
    // The level is the sender's "tag" property (or a QAction's data), kept within 1 to 6.
    void formatHeading(QObject *sender = nullptr);
    void formatQuote(QObject *sender = nullptr);
    void formatBulletList(QObject *sender = nullptr);
    void formatNumberedList(QObject *sender = nullptr);
    void formatSeparator(QObject *sender = nullptr);
    void formatLink(QObject *sender = nullptr);
    void togglePreview(QObject *sender = nullptr);

    // Enabled while the editor is not hidden; a togglePreview item also gets its check mark.
    // The item's action name is its "ulAction" property, else its object name.
    bool validateMenuItem(QAction *item);

signals:
    void textDidChange();
    void tagsDidChange();
    void tagsDidEndEditing();
    // The preview finished a full load, or replaced its content in place.
    void previewDidLoad();
    void previewDidUpdate();
    // The word count was redrawn: the page's words now.
    void wordCountDidChange(quint64 count);
    // The writer answered the offer to join the lines: true to join them.
    void joinLinesOfferAnswered(bool join);
    // A link to another page ("[[Title]]") was followed, in the text or in the preview.
    void pageLinkActivated(const QString &title);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFormatBar();
    // Colours every part in the theme's current appearance.
    void applyTheme();
    void buildTagBar();
    void buildPanes();
    QPushButton *barButtonWithTitle(const QString &title, const QString &toolTip,
                                    const std::function<void(QPushButton *)> &action, int width);

    void textViewDidChange();
    void previewTimerFired();
    void updateWordCount();
    void placeDayProgress();
    void openLink(const QUrl &url);
    void centreDivider();

    ULFormatBarView *m_formatBar = nullptr;
    ULTagBarView *m_tagBar = nullptr;
    QLabel *m_readOnlyNotice = nullptr;
    ULDividerSplitter *m_splitView = nullptr;
    QWidget *m_textPane = nullptr;
    ULPageTextView *m_textView = nullptr;
    ULFindBar *m_findBar = nullptr;
    QWidget *m_previewPane = nullptr;
    ULEditorPreview *m_pagePreview = nullptr;
    QLabel *m_wordCountLabel = nullptr;
    ULDayProgressView *m_dayProgress = nullptr;
    QPushButton *m_previewButton = nullptr;
    QList<QPushButton *> m_formatButtons;
    QTimer *m_previewTimer = nullptr;
    QUrl m_baseURL;
    QString m_textLanguage = QStringLiteral("fr");
    bool m_joinsLines = false;
    ULJoinLinesOffer *m_joinOffer = nullptr;
    bool m_previewVisible = false;
    // A new page waits for its text's first paint to be converted for the preview.
    bool m_previewAfterPaint = false;
    // Set while the divider waits for the split view's real width to be put in the middle.
    bool m_centrePending = false;
};
