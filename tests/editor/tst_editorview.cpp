#include "EditorTestSupport.h"
#include "ULFindBar.h"
#include "ULFormatBarView.h"
#include "ULMarkdown.h"
#include "ULTagBarView.h"
#include "ULTheme.h"
#include "ULTokenField.h"

#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTextBlock>

#include "ULPageBlockData.h"
#include "ULPageLayout.h"
#include "ULPreview.h"

namespace {

// A preview that notes, in one list with the text's paints, what it is asked to show.
class RecordingPreview : public ULPreview
{
public:
    // The widget belongs to its parent. The list is only borrowed and must outlive the preview.
    RecordingPreview(QWidget *parent, QStringList *log) : m_widget(new QWidget(parent)), m_log(log)
    {
    }
    QWidget *widget() const override { return m_widget; }
    void loadDocument(const QString &, const QUrl &) override
    {
        // Loading and replacing leave the same word, since the case asks when the preview first
        // gets work and not in which way.
        m_log->append(QStringLiteral("preview"));
        // Queued, so that the end of the load is announced after this call has returned, as with
        // an engine that works in the background. A direct signal would reach the editor while it
        // is still inside loadDocument().
        QMetaObject::invokeMethod(this, &ULPreview::loadFinished, Qt::QueuedConnection);
    }
    void replaceContent(const QString &, const QString &, ReplaceDone done) override
    {
        // Answers at once that the content was replaced, which leaves the editor no reason to load
        // the whole page instead.
        m_log->append(QStringLiteral("preview"));
        if (done)
            done(true);
    }
    void scrollToFraction(double) override {}
    void evaluate(const QString &, EvaluateDone done) override
    {
        if (done)
            done(QVariant());
    }

private:
    QWidget *m_widget;
    // The same list as the one PaintRecorder writes to. The order of its entries is the result, so
    // both must append and never sort or clear it.
    QStringList *m_log;
};

// Notes each paint of the text, with what was done of the page by then.
class PaintRecorder : public QObject
{
public:
    // Becomes a child of the view and is deleted with it, so the caller can create it and keep no
    // pointer.
    PaintRecorder(ULPageTextView *view, QStringList *log) : QObject(view), m_view(view), m_log(log)
    {
        // The view is a scroll area and draws its text in the viewport. A filter on the view
        // itself would not see those paints.
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        // An unchecked cast: it relies on the page view giving its document a ULPageLayout.
        const auto *layout =
            static_cast<const ULPageLayout *>(m_view->document()->documentLayout());
        // Turns true as soon as one block has been through the spelling pass. Blocks that carry no
        // data yet count as not checked.
        bool checked = false;
        for (QTextBlock block = m_view->document()->begin(); block.isValid();
             block = block.next()) {
            const ULPageBlockData *data = ULPageBlockData::find(block);
            checked = checked || (data && data->spellingChecked);
        }
        // The filter runs before the viewport handles the event, so the entry describes the page
        // as the paint finds it: "paint" for a finished layout, "paint, partial" for one still
        // under way, either with ", spelling checked" added if that pass has begun.
        m_log->append(QStringLiteral("paint%1%2")
                          .arg(layout->isComplete() ? QString() : QStringLiteral(", partial"))
                          .arg(checked ? QStringLiteral(", spelling checked") : QString()));
        // Returning false lets the paint go on to the viewport; true would leave the text undrawn.
        return false;
    }

private:
    ULPageTextView *m_view;
    QStringList *m_log;
};

} // namespace

class TestEditorView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void barsAndPanesGeometry();
    void newPageIsPaintedFirst_data();
    void newPageIsPaintedFirst();
    void formatButtons_data();
    void formatButtons();
    void rightSideFollowsTheWidth();
    void tagBarTexts_data();
    void tagBarTexts();
    void wordCount_data();
    void wordCount();
    void wordCountFollowsEdits_data();
    void wordCountFollowsEdits();
    void dividerKeepsItsDistance();
    void storedPreviewChoiceIsKept();
    void tagsAreNormalised();
    void loadingAPageResets();
    void menuValidation();
    void tabGoesFromTagsToText();
    void everyPartTakesTheAppearance_data();
    void everyPartTakesTheAppearance();
};

namespace {

// Each part needs its case in both shownColour() and themeColour(). One left out falls through to
// an invalid colour there.
enum class Part {
    Paper,
    FormatBarLine,
    TagBarGround,
    TagBarLine,
    TagLabel,
    WordCount,
    Divider,
    FindBarLine,
    Selection
};

// Negative coordinates count from the right or the bottom: in an image 1000 wide, -3 gives (-3 +
// 1000) % 1000 = 997, while 3 stays 3. The widget must have a size, since the remainder is taken
// by the image's width and height.
QColor pixelOf(QWidget *widget, QPoint at)
{
    const QImage image = widget->grab().toImage();
    return image.pixelColor((at.x() + image.width()) % image.width(),
                            (at.y() + image.height()) % image.height());
}

// What the part shows now, as drawn or as its palette will draw it.
QColor shownColour(ULEditorView *editor, Part part)
{
    switch (part) {
    case Part::Paper:
        // Near the bottom right corner, away from the few words the case writes at the top.
        return pixelOf(editor->textView()->viewport(), QPoint(-30, -4));
    case Part::FormatBarLine:
        return pixelOf(editor->formatBar(), QPoint(3, -1));
    case Part::TagBarGround:
        // The tag field stops 12 pixels before the right edge, so 3 pixels from it the bar's own
        // ground shows. In a bar 1000 wide the field ends at 988 and the pixel read is 997.
        return pixelOf(editor->tagBar(), QPoint(-3, 10));
    case Part::TagBarLine:
        return pixelOf(editor->tagBar(), QPoint(-3, -1));
    case Part::TagLabel:
        // Read from the palette, because the pixels of small text are mostly blends of ink and
        // ground.
        return editor->tagBar()->label()->palette().color(QPalette::WindowText);
    case Part::WordCount:
        return editor->wordCountLabel()->palette().color(QPalette::WindowText);
    case Part::Divider: {
        // The handle is wider than its line, to be easy to grab: the line is its contents.
        QWidget *handle = editor->splitView()->handle(1);
        // Taken from inside the contents, 10 pixels down. A pixel from the handle's margin would
        // show what lies beside the line.
        return pixelOf(handle, handle->contentsRect().topLeft() + QPoint(0, 10));
    }
    case Part::FindBarLine:
        return pixelOf(editor->findBar(), QPoint(3, -1));
    case Part::Selection:
        return editor->textView()->palette().color(QPalette::Highlight);
    }
    return {};
}

// What the theme gives that part in its current appearance.
QColor themeColour(Part part)
{
    // Asks the theme at the moment of the call, so it has to be called again after each change of
    // appearance: a colour kept from before belongs to the old one.
    switch (part) {
    case Part::Paper:
        return ULTheme::paperColor();
    case Part::FormatBarLine:
        // The strengths of the lines, 0.2 here and 0.1 or 0.15 below, repeat those the parts are
        // drawn with. A change on one side has to be made on the other.
        return ULTheme::edgeColor(0.2);
    case Part::TagBarGround:
        return ULTheme::blended(ULTheme::paperColor(), Qt::black, 0.03);
    case Part::TagBarLine:
    case Part::FindBarLine:
        return ULTheme::edgeColor(0.1);
    case Part::TagLabel:
        return ULTheme::tagsColor();
    case Part::WordCount:
        return ULTheme::faintInkColor();
    case Part::Divider:
        return ULTheme::edgeColor(0.15);
    case Part::Selection:
        return ULTheme::selectionColor();
    }
    return {};
}

} // namespace

void TestEditorView::initTestCase()
{
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
}

void TestEditorView::cleanup()
{
    ULTheme::setAppearance(ULTheme::Appearance::Light);
    // Some cases switch to English, while others count on French without setting it, such as
    // loadingAPageResets() with its "0 mot".
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
}

void TestEditorView::barsAndPanesGeometry()
{
    ShownEditor shown(false, QSize(1000, 700));
    ULEditorView *editor = shown.editor;
    // The parts are stacked without gaps: 36 pixels of format bar and 30 of tag bar put the panes
    // at 66, and they take the remaining 634 of the 700.
    QCOMPARE(editor->formatBar()->geometry(), QRect(0, 0, 1000, 36));
    QCOMPARE(editor->tagBar()->geometry(), QRect(0, 36, 1000, 30));
    QCOMPARE(editor->splitView()->geometry(), QRect(0, 66, 1000, 700 - 66));
    QCOMPARE(editor->splitView()->handleWidth(), 1);
    QCOMPARE(editor->splitView()->orientation(), Qt::Horizontal);
}

void TestEditorView::newPageIsPaintedFirst_data()
{
    QTest::addColumn<int>("words");
    // What the first paint finds of the layout.
    QTest::addColumn<QString>("painted");
    // The first two rows lie on either side of the length up to which a page is laid out whole
    // before its first paint. A change of that limit shows here.
    QTest::newRow("a chapter of 2,000 words") << 2000 << u"paint"_qs;
    QTest::newRow("a chapter of 4,000 words") << 4000 << u"paint, partial"_qs;
    QTest::newRow("a page of 100,000 words") << 100000 << u"paint, partial"_qs;
}

void TestEditorView::newPageIsPaintedFirst()
{
    // The new page's text reaches the screen before anything else is done with it: the rest of
    // a long page's layout, the preview's conversion and layout and the spelling pass follow.
    QFETCH(int, words);
    QFETCH(QString, painted);
    // Declared first and so destroyed last: the editor and the recorders still hold its address
    // while they are taken down.
    QStringList log;
    ULEditorView::setPreviewFactory(
        [&log](QWidget *parent) { return new RecordingPreview(parent, &log); });
    // The factory is shared by all editors and its lambda refers to the local list. The guard
    // takes it away even when a check fails and leaves the function early, so no later editor can
    // call it.
    const auto restore = qScopeGuard([] { ULEditorView::setPreviewFactory(nullptr); });
    ShownEditor shown(true);
    ULPageTextView *view = shown.editor->textView();
    QTRY_VERIFY(shown.editor->isPreviewLoaded());
    new PaintRecorder(view, &log);
    view->setFocus();
    // Lets the paints caused by the focus and the recorder's arrival go by. The list is then
    // cleared, so its first entry belongs to the new page.
    QTest::qWait(50);
    log.clear();

    const QString paragraph = QStringLiteral("Le vent tournait sur la lande et les barques "
                                             "rentraient une à une vers le port. ")
                                  .repeated(10) +
                              QStringLiteral("\n\n");
    // The sentence has 16 words and the paragraph repeats it 10 times, so 160 words each. For 2000
    // that makes 2000 / 160 + 1 = 13 paragraphs, or 2080 words; for 4000, 26 paragraphs and 4160
    // words.
    shown.editor->setText(paragraph.repeated(words / 160 + 1), QUrl());
    QTRY_VERIFY(log.contains(QStringLiteral("preview")));
    // One comparison settles several things: a paint came before any work of the preview, the
    // layout was as far along as expected, and no block had been checked for spelling, or the
    // entry would say so.
    QVERIFY2(!log.isEmpty() && log.first() == painted, qPrintable(log.join(u'/')));
    // Only the longest row gets here. It shows that a layout left partial for the first paint is
    // finished afterwards without further prompting.
    if (words > 10000) {
        auto *layout = static_cast<ULPageLayout *>(view->document()->documentLayout());
        QTRY_VERIFY(layout->isComplete());
    }
}

void TestEditorView::formatButtons_data()
{
    // Titles and tool tips follow the order of formatButtons(), as do the positions in the case:
    // index i means the same button in all four lists, and a new button needs an entry in each.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("toolTips");
    QTest::newRow("French") << "fr"
                            << QStringList{"T1",     "T2",      "T3",       "G",      "I",   "S",
                                           "\u275D", "• Liste", "1. Liste", "\u2766", "Lien"}
                            << QStringList{"Titre de niveau 1 (Ctrl+1)",
                                           "Titre de niveau 2 (Ctrl+2)",
                                           "Titre de niveau 3 (Ctrl+3)",
                                           "Gras (Ctrl+B)",
                                           "Italique (Ctrl+I)",
                                           "Barré",
                                           "Citation (Ctrl+')",
                                           "Liste à puces",
                                           "Liste numérotée",
                                           "Séparateur de scène",
                                           "Lien (Ctrl+K)"};
    QTest::newRow("English") << "en"
                             << QStringList{"H1",     "H2",     "H3",      "B",      "I",   "S",
                                            "\u275D", "• List", "1. List", "\u2766", "Link"}
                             << QStringList{"Heading level 1 (Ctrl+1)",
                                            "Heading level 2 (Ctrl+2)",
                                            "Heading level 3 (Ctrl+3)",
                                            "Bold (Ctrl+B)",
                                            "Italic (Ctrl+I)",
                                            "Strikethrough",
                                            "Quote (Ctrl+')",
                                            "Bulleted List",
                                            "Numbered List",
                                            "Scene Break",
                                            "Link (Ctrl+K)"};
}

void TestEditorView::formatButtons()
{
    QFETCH(QString, language);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, toolTips);
    // Set before the editor is built, so that its buttons get their texts in this language.
    ULLocalization::setCurrentLanguage(language);
    ShownEditor shown(false);
    const QList<QPushButton *> buttons = shown.editor->formatButtons();
    // Buttons of a group stand 4 pixels apart and groups 14: the first ends at 10 + 34 = 44 and
    // the next begins at 48, while the third ends at 120 and the fourth begins at 134.
    const QList<int> xs = {10, 48, 86, 134, 168, 202, 246, 280, 342, 414, 448};
    const QList<int> widths = {34, 34, 34, 30, 30, 30, 30, 58, 58, 30, 42};
    // Comes before the loop, which uses the same index in every list and would run past the end of
    // the shorter ones.
    QCOMPARE(buttons.size(), xs.size());
    for (int i = 0; i < buttons.size(); ++i) {
        QCOMPARE(buttons.at(i)->geometry(), QRect(xs.at(i), 6, widths.at(i), 24));
        QCOMPARE(buttons.at(i)->text(), titles.at(i));
        QCOMPARE(buttons.at(i)->toolTip(), toolTips.at(i));
    }
    // The heading level is kept in the button's "tag" property, and the titles shrink with it: 12,
    // 11 and 10 pixels for levels 1, 2 and 3.
    for (int level = 1; level <= 3; ++level) {
        QCOMPARE(buttons.at(level - 1)->property("tag").toInt(), level);
        QCOMPARE(buttons.at(level - 1)->font().pixelSize(), 13 - level);
        QVERIFY(buttons.at(level - 1)->font().bold());
    }
    QVERIFY(buttons.at(3)->font().bold());
    QCOMPARE(buttons.at(3)->font().pixelSize(), 13);
    QVERIFY(buttons.at(4)->font().italic());
    QCOMPARE(buttons.at(4)->font().pixelSize(), 13);
    QVERIFY(buttons.at(5)->font().strikeOut());
    QCOMPARE(buttons.at(7)->font().pixelSize(), 12);

    QPushButton *preview = shown.editor->previewButton();
    QCOMPARE(preview->text(), language == QLatin1String("fr") ? QStringLiteral("Aperçu")
                                                              : QStringLiteral("Preview"));
    QCOMPARE(preview->toolTip(), language == QLatin1String("fr")
                                     ? QStringLiteral("Afficher ou masquer l'aperçu (Ctrl+Alt+P)")
                                     : QStringLiteral("Show or hide the preview (Ctrl+Alt+P)"));
    QVERIFY(preview->isCheckable());
    QVERIFY(!preview->isChecked());
}

void TestEditorView::rightSideFollowsTheWidth()
{
    ShownEditor shown(false, QSize(1000, 600));
    QPushButton *preview = shown.editor->previewButton();
    QLabel *count = shown.editor->wordCountLabel();
    // The window grows, then becomes narrower than at the start, so that parts which only follow
    // in one direction are caught. At 1000 the button spans 920 to 990 and the count 790 to 910,
    // which leaves 10 pixels between them and 10 at the edge.
    for (const int width : {1000, 1280, 760}) {
        shown.window->resize(width, 600);
        QTRY_COMPARE(shown.editor->width(), width);
        QCOMPARE(preview->geometry(), QRect(width - 80, 6, 70, 24));
        QCOMPARE(count->geometry(), QRect(width - 210, 10, 120, 16));
        QCOMPARE(shown.editor->tagField()->geometry(), QRect(54, 4, width - 66, 22));
    }
    // The mask leaves the vertical part of the alignment out of the comparison.
    QCOMPARE(count->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(count->font().pixelSize(), 11);
    QCOMPARE(count->palette().color(QPalette::WindowText), ULTheme::faintInkColor());
    QCOMPARE(count->textInteractionFlags(), Qt::NoTextInteraction);
    // Empty until the first page.
    QCOMPARE(count->text(), QString());
}

void TestEditorView::tagBarTexts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("placeholder");
    QTest::newRow("French")
        << "fr"
        << "Tags :"
        << "Ajoutez des tags (personnages, lieux, thèmes…), séparés par des virgules";
    QTest::newRow("English") << "en"
                             << "Tags:"
                             << "Add tags (characters, places, themes…), separated by commas";
}

void TestEditorView::tagBarTexts()
{
    QFETCH(QString, language);
    QFETCH(QString, label);
    QFETCH(QString, placeholder);
    ULLocalization::setCurrentLanguage(language);
    ShownEditor shown(false);
    QLabel *tagsLabel = shown.editor->tagBar()->label();
    QCOMPARE(tagsLabel->text(), label);
    // The label ends at 12 + 40 = 52, two pixels before the tag field, which begins at 54 at any
    // width.
    QCOMPARE(tagsLabel->geometry(), QRect(12, 7, 40, 16));
    QVERIFY(tagsLabel->font().bold());
    QCOMPARE(tagsLabel->font().pixelSize(), 11);
    QCOMPARE(tagsLabel->palette().color(QPalette::WindowText), ULTheme::tagsColor());
    QCOMPARE(shown.editor->tagField()->placeholderText(), placeholder);
    QCOMPARE(shown.editor->tagField()->completionDelay(), 100);
    QCOMPARE(shown.editor->tagField()->font().pixelSize(), 12);
}

void TestEditorView::wordCount_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("words");
    QTest::addColumn<QString>("expected");
    // Asked of QLocale and not written out, because the space French puts between thousands
    // depends on the locale data Qt comes with.
    const QString group = QLocale(QStringLiteral("fr_FR")).groupSeparator();
    QTest::newRow("French: none is singular") << "fr" << 0 << "0 mot";
    QTest::newRow("French: one") << "fr" << 1 << "1 mot";
    QTest::newRow("French: two") << "fr" << 2 << "2 mots";
    QTest::newRow("French: grouped thousands") << "fr" << 1234 << "1" + group + "234 mots";
    QTest::newRow("English: none is plural") << "en" << 0 << "0 words";
    QTest::newRow("English: one") << "en" << 1 << "1 word";
    QTest::newRow("English: grouped thousands") << "en" << 1234 << "1,234 words";
}

void TestEditorView::wordCount()
{
    QFETCH(QString, language);
    QFETCH(int, words);
    QFETCH(QString, expected);
    ULLocalization::setCurrentLanguage(language);
    ShownEditor shown(false);
    QStringList text;
    // One word on each line, dressed in marks that must not count. Among 1234 lines, 124 are
    // headings; a "#" taken for a word would give 1358.
    for (int i = 0; i < words; ++i)
        text.append(i % 10 == 0 ? QStringLiteral("# titre") : QStringLiteral("**mot**"));
    shown.editor->setText(text.join(QLatin1Char('\n')), QUrl());
    // Compared without waiting: a page set from code has its count at once, while after typing the
    // label follows only when the keys pause.
    QCOMPARE(shown.editor->wordCountLabel()->text(), expected);
}

void TestEditorView::wordCountFollowsEdits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    // Typed at the selection: "\n" is Return, "\b" Backspace, "\x7f" Delete, "\x1a" Undo.
    QTest::addColumn<QString>("keys");
    // The selection starts at 7, the length of the text, so the typing goes on at its end.
    QTest::newRow("words typed") << "un deux" << 7 << 0 << " trois quatre";
    QTest::newRow("a line split inside a word") << "undeux trois" << 2 << 0 << "\n";
    QTest::newRow("two lines joined into one word") << "un\ndeux" << 3 << 0 << "\b";
    QTest::newRow("lines joined with Delete") << "un\n\ndeux trois" << 2 << 0 << "\x7f\x7f";
    // The selection runs from 3 to 19 and stops before the last letter of "quatre". What remains
    // is "un e", then "cinq six": four words out of six, one of them a leftover piece.
    QTest::newRow("a selection across lines removed")
        << "un deux\ntrois quatre\ncinq six" << 3 << 16 << "\b";
    QTest::newRow("a selection typed over") << "un deux\ntrois" << 0 << 13 << "mot";
    QTest::newRow("front matter typed above the text")
        << "le texte" << 0 << 0 << "---\ntags: un deux\n---\n";
    // Position 18 is the start of "le texte". The dashes typed there turn the lines above into
    // front matter, so an edit on one line changes how earlier lines count.
    QTest::newRow("front matter closed at last")
        << "---\ntags: un deux\nle texte" << 18 << 0 << "---\n";
    // Position 21 is just after the closing dashes. Backspace leaves "--", which closes nothing
    // any more, and the lines above return to being text.
    QTest::newRow("front matter opened to the text")
        << "---\ntags: un deux\n---\nle texte" << 21 << 0 << "\b";
    QTest::newRow("lines of dashes with no field count") << "---\nun deux\n" << 12 << 0 << "---";
    QTest::newRow("an edit undone") << "un deux\ntrois" << 7 << 0 << "\nquatre cinq\x1a";
}

void TestEditorView::wordCountFollowsEdits()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, keys);
    ShownEditor shown(false);
    ULPageTextView *view = shown.editor->textView();
    shown.editor->setText(text, QUrl());
    // Both counts agree before the first key, so a difference found at the end comes from the
    // edits.
    QCOMPARE(view->wordCount(), ULMarkdown::wordCountOfMarkdown(text));
    view->setFocus();
    view->setSelectedRange({start, length});
    // Real key presses, so that the view's own handling of Return, Backspace and Delete takes
    // part. Undo is called directly.
    for (const QChar key : keys) {
        if (key == u'\n')
            QTest::keyClick(view, Qt::Key_Return);
        else if (key == u'\b')
            QTest::keyClick(view, Qt::Key_Backspace);
        else if (key == u'\x7f')
            QTest::keyClick(view, Qt::Key_Delete);
        else if (key == u'\x1a')
            view->undo();
        else
            QTest::keyClicks(view, QString(key));
    }
    // The reference counts the whole resulting text from scratch, and the count the view has after
    // the edits must match it, whichever lines they touched.
    const quint64 expected = ULMarkdown::wordCountOfMarkdown(shown.editor->text());
    QCOMPARE(view->wordCount(), expected);
    // The label follows once typing pauses.
    const QLocale locale(ULLocalization::localeIdentifier());
    // The space after the number closes it: "1 " does not match a label such as "12 mots". The
    // word itself is left out, so the rule for the plural plays no part here.
    QTRY_VERIFY2(shown.editor->wordCountLabel()->text().startsWith(
                     locale.toString(qulonglong(expected)) + u' '),
                 qPrintable(shown.editor->wordCountLabel()->text()));
}

void TestEditorView::dividerKeepsItsDistance()
{
    ShownEditor shown(true, QSize(1000, 600));
    QSplitter *split = shown.editor->splitView();
    QTRY_COMPARE(split->sizes().at(0), 500);
    // The sizes add up to 999, as the divider takes the last of the 1000 pixels. The 100 asked for
    // is below the minimum and has to be raised to it.
    split->setSizes({100, 899});
    QCOMPARE(split->sizes().at(0), ULEditorView::MinimumPaneWidth);
    split->setSizes({900, 99});
    QCOMPARE(split->sizes().at(1), ULEditorView::MinimumPaneWidth);

    // Dragged with the mouse, the divider stops 240 from the edge too.
    QSplitterHandle *handle = split->handle(1);
    // The step before left the right pane at its minimum of 240, so the divider stands at 1000 -
    // 240 - 1 = 759. A drag of 600 to the left aims at 159, and the divider must stop at 240.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(0, 50));
    QTest::mouseMove(handle, QPoint(-600, 50));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(-600, 50));
    QCOMPARE(split->sizes().at(0), ULEditorView::MinimumPaneWidth);
}

void TestEditorView::storedPreviewChoiceIsKept()
{
    {
        // The block ends the life of this ShownEditor before the next editor is made, so only the
        // stored preference can carry the choice over.
        ShownEditor shown(true);
        shown.editor->togglePreview();
    }
    // An editor created afterwards starts hidden, without starting the browser engine.
    auto window = std::make_unique<QWidget>();
    // Built directly, since ShownEditor is told whether to show the preview and would settle the
    // very thing under test. The window owns the editor.
    auto *editor = new ULEditorView(window.get());
    QVERIFY(!editor->isPreviewVisible());
    QVERIFY(!editor->preview());
    QVERIFY(!editor->previewButton()->isChecked());
    QCOMPARE(ULPreferences::value(QLatin1String(ULEditorView::PreviewVisibleKey)),
             QVariant(false));
}

void TestEditorView::tagsAreNormalised()
{
    ShownEditor shown(false);
    QSignalSpy changes(shown.editor, &ULEditorView::tagsDidChange);
    // Five tags go in and three come out: the spaces around "Paris" are trimmed, "paris" is
    // dropped as the same tag in another case, the comma in "a,b" becomes a space because commas
    // separate tags, and the empty one disappears. The first spelling met is the one kept, and the
    // order stays.
    shown.editor->setTags({QStringLiteral(" Paris "), QStringLiteral("paris"),
                           QStringLiteral("a,b"), QString(), QStringLiteral("Lyon")});
    QCOMPARE(shown.editor->tags(), QStringList({QStringLiteral("Paris"), QStringLiteral("a b"),
                                                QStringLiteral("Lyon")}));
    QCOMPARE(shown.editor->tagField()->tokens().size(), 3);
    // Shown from code, the tags are not an edit of the user.
    QCOMPARE(changes.count(), 0);
    shown.editor->setTags({});
    QCOMPARE(shown.editor->tags(), QStringList());
}

void TestEditorView::loadingAPageResets()
{
    ShownEditor shown(false, QSize(900, 500));
    QString longText;
    for (int i = 0; i < 300; ++i)
        longText += QStringLiteral("Ligne %1\n").arg(i);
    // Set up before the first page, so that the count of 1 below shows two things: loading a page
    // is no edit, and the single key typed is one.
    QSignalSpy changes(shown.editor, &ULEditorView::textDidChange);
    shown.editor->setText(longText, QUrl());
    ULPageTextView *view = shown.editor->textView();
    view->moveCursor(QTextCursor::End);
    view->ensureCursorVisible();
    QVERIFY(view->verticalScrollBar()->value() > 0);
    QTest::keyClicks(view, QStringLiteral("x"));
    QCOMPARE(changes.count(), 1);

    shown.editor->setText(QStringLiteral("Nouvelle page"), QUrl());
    QCOMPARE(changes.count(), 1);
    QCOMPARE(view->selectedRange(), ULTextRange({0, 0}));
    QCOMPARE(view->verticalScrollBar()->value(), 0);
    // With the old history still there, an undo would bring the text of the former page into the
    // new one.
    QVERIFY(!view->document()->isUndoAvailable());
    shown.editor->setText(QString(), QUrl());
    QCOMPARE(shown.editor->text(), QString());
    QCOMPARE(shown.editor->wordCountLabel()->text(), QStringLiteral("0 mot"));
}

void TestEditorView::menuValidation()
{
    ShownEditor shown(false);
    QAction toggle;
    // The command is recognised by the object name here and by the "ulAction" property further
    // down; both ways have to keep working.
    toggle.setObjectName(QStringLiteral("togglePreview"));
    // Besides saying whether the entry is enabled, the call brings its check mark up to date: the
    // action was not checkable before, and its mark follows the preview at each call.
    QVERIFY(shown.editor->validateMenuItem(&toggle));
    QVERIFY(toggle.isCheckable());
    QVERIFY(!toggle.isChecked());
    shown.editor->setPreviewVisible(true);
    QVERIFY(shown.editor->validateMenuItem(&toggle));
    QVERIFY(toggle.isChecked());

    QAction bold;
    bold.setProperty("ulAction", QStringLiteral("formatBold"));
    QVERIFY(shown.editor->validateMenuItem(&bold));
    QVERIFY(!bold.isCheckable());
    // While no page is open the window hides the editor, and the Format menu goes grey.
    shown.editor->hide();
    QVERIFY(!shown.editor->validateMenuItem(&bold));
    QVERIFY(!shown.editor->validateMenuItem(&toggle));
    // The menu reaches the commands by name, with or without the sender.
    shown.editor->show();
    shown.editor->setText(QStringLiteral("mot"), QUrl());
    shown.editor->textView()->setSelectedRange({0, 3});
    // Called by name, so the method must stay invokable through the meta-object and without an
    // argument. Renaming it breaks the menu without any error from the compiler.
    QVERIFY(QMetaObject::invokeMethod(shown.editor, "formatBold"));
    QCOMPARE(shown.editor->text(), QStringLiteral("**mot**"));
    QAction heading;
    // The heading command reads its level from the data of the sender, so 3 puts "### " before the
    // line and leaves the bold marks as they are.
    heading.setData(3);
    QVERIFY(QMetaObject::invokeMethod(shown.editor, "formatHeading", Q_ARG(QObject *, &heading)));
    QCOMPARE(shown.editor->text(), QStringLiteral("### **mot**"));
    // The preview was shown above; taking the stored choice away keeps it from deciding how
    // editors of later cases start.
    ULPreferences::remove(QLatin1String(ULEditorView::PreviewVisibleKey));
}

void TestEditorView::tabGoesFromTagsToText()
{
    ShownEditor shown(false);
    shown.editor->tagField()->setFocus();
    // Focus is granted only once the window is active, which can take a few turns of the event
    // loop. Keys sent earlier could be lost.
    QTRY_VERIFY(shown.editor->tagField()->hasFocus());
    // Sent to whatever holds the focus and not to the field itself: hasFocus() also answers true
    // when an inner widget holds it on the field's behalf.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Nantes"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // No comma was typed, so Tab has two effects: it turns the pending text into a tag, and it
    // moves the focus on to the page.
    QCOMPARE(shown.editor->tags(), QStringList{QStringLiteral("Nantes")});
    QVERIFY(shown.editor->textView()->hasFocus());
}

void TestEditorView::everyPartTakesTheAppearance_data()
{
    QTest::addColumn<int>("part");
    QTest::newRow("paper") << int(Part::Paper);
    QTest::newRow("format bar's line") << int(Part::FormatBarLine);
    QTest::newRow("tag bar's ground") << int(Part::TagBarGround);
    QTest::newRow("tag bar's line") << int(Part::TagBarLine);
    QTest::newRow("tag bar's label") << int(Part::TagLabel);
    QTest::newRow("word count") << int(Part::WordCount);
    QTest::newRow("divider of the panes") << int(Part::Divider);
    QTest::newRow("find bar's line") << int(Part::FindBarLine);
    QTest::newRow("selected text") << int(Part::Selection);
}

// An editor already shown takes the night's colours when the appearance changes, and gives
// back exactly the day's when it changes again.
void TestEditorView::everyPartTakesTheAppearance()
{
    QFETCH(int, part);
    const auto which = Part(part);
    // Shown with the preview, because the divider has a line to look at only while both panes are
    // there.
    ShownEditor shown(true);
    shown.editor->setText(QStringLiteral("Un mot"), QUrl());
    shown.editor->findBar()->show();
    // pixelOf() reads the last row of the bar, which exists only once the layout has given the bar
    // its height.
    QTRY_VERIFY(shown.editor->findBar()->height() > 1);
    const QColor day = shownColour(shown.editor, which);
    // Compared by name, in the form "#rrggbb", which leaves the transparency and the inner format
    // of the two colours out of it.
    QCOMPARE(day.name(), themeColour(which).name());

    ULTheme::setAppearance(ULTheme::Appearance::Dark);
    // The theme's colour is asked again at each try, now for the dark appearance, while the parts
    // may need a turn of the event loop to take it.
    QTRY_COMPARE(shownColour(shown.editor, which).name(), themeColour(which).name());
    // A part with the same colour by day and by night would pass the check above without having
    // followed the change.
    QVERIFY(shownColour(shown.editor, which) != day);

    ULTheme::setAppearance(ULTheme::Appearance::Light);
    // Both colours come from the same reading of the same widget, so here they can be compared
    // whole and not just by name.
    QTRY_COMPARE(shownColour(shown.editor, which), day);
}

UL_EDITOR_TEST_MAIN(TestEditorView)
#include "tst_editorview.moc"
