/*
 * Keeps the preview pane's document in step with the editor's text. An update converts the text to
 * HTML and swaps it into the loaded document, or loads a whole page when none has finished
 * loading. Once either is done, the preview is scrolled to match the text and a signal goes out.
 * One factory, shared by all editors, can take the place of the chosen engine.
 */
#include "ULEditorPreview.h"

#include "ULEditorView.h"
#include "ULMarkdown.h"
#include "ULPageTextView.h"
#include "ULPreview.h"
#include "ULPreviewEngine.h"
#include "ULPreviewImages.h"
#include "ULTheme.h"

#include <QLayout>
#include <QScrollBar>

namespace {

ULEditorView::PreviewFactory &previewFactory()
{
    static ULEditorView::PreviewFactory factory;
    return factory;
}

} // namespace

void ULEditorPreview::setFactory(std::function<ULPreview *(QWidget *parent)> factory)
{
    previewFactory() = std::move(factory);
}

ULEditorPreview::ULEditorPreview(ULEditorView *editor, QWidget *pane)
    : QObject(editor), m_editor(editor), m_pane(pane)
{
}

ULEditorPreview::~ULEditorPreview()
{
    // No late answer of the browser engine may reach a half-gone editor.
    if (m_preview) {
        disconnect(m_preview, nullptr, this, nullptr);
        delete m_preview;
        m_preview = nullptr;
    }
}

void ULEditorPreview::ensure()
{
    if (m_preview)
        return;
    const ULEditorView::PreviewFactory &factory = previewFactory();
    m_preview = factory ? factory(m_pane)
                        : ULPreviewEngine::createPreview(ULPreviewEngine::chosenKind(), m_pane,
                                                         ULTheme::paperColor());
    // The pane must already have its layout; ULEditorView::buildPanes() gives it one.
    m_pane->layout()->addWidget(m_preview->widget());
    connect(m_preview, &ULPreview::loadFinished, this, [this] {
        // Set before syncScroll(), which does nothing while it is false.
        m_loaded = true;
        syncScroll();
        emit loaded();
    });
    connect(m_preview, &ULPreview::linkClicked, this, &ULEditorPreview::linkClicked);
}

void ULEditorPreview::update()
{
    // Nothing is converted while hidden; ULEditorView::setPreviewVisible() finds the flag and
    // calls again.
    if (!m_editor->isPreviewVisible()) {
        m_needsUpdate = true;
        return;
    }
    m_needsUpdate = false;
    ensure();
    // A picture whose file is missing shows its text in a frame, where it should be.
    const QUrl base = m_editor->baseURL();
    const QString html = ULPreviewImages::framingMissingImages(
        ULMarkdown::HTMLFromMarkdown(m_editor->textView()->pageText(),
                                     m_editor->joinsLines() ? ULMarkdown::LineBreaks::Joined
                                                            : ULMarkdown::LineBreaks::Kept),
        base.isLocalFile() ? base.toLocalFile() : QString());
    if (!m_loaded) {
        loadWhole(html);
        return;
    }
    // An update sent at generation 3 is ignored if a whole load has since made it 4: its failure
    // must not load old HTML over the newer document.
    const quint64 generation = m_generation;
    m_preview->replaceContent(QLatin1String(ULEditorView::ContentElementId), html,
                              [this, generation, html](bool replaced) {
                                  if (generation != m_generation)
                                      return;
                                  if (!replaced) {
                                      // Someone else's document: start again from a whole one.
                                      loadWhole(html);
                                      return;
                                  }
                                  syncScroll();
                                  emit updated();
                              });
}

void ULEditorPreview::loadWhole(const QString &bodyHTML)
{
    // Until loadFinished, further updates load whole again, so the latest text wins.
    m_loaded = false;
    ++m_generation;
    m_preview->loadDocument(ULMarkdown::pageWithBodyHTML(bodyHTML, m_editor->textLanguage(),
                                                         ULTheme::palette().previewPaper),
                            m_editor->baseURL());
}

void ULEditorPreview::syncScroll()
{
    if (!m_editor->isPreviewVisible() || !m_loaded || !m_preview)
        return;
    const QScrollBar *bar = m_editor->textView()->verticalScrollBar();
    // Scrolled to 200 of 0 to 800 gives 0.25; a text that fits has a range of 0 and gives 0, not a
    // division by zero.
    const int range = bar->maximum() - bar->minimum();
    const double fraction =
        range <= 0 ? 0.0 : qBound(0.0, double(bar->value() - bar->minimum()) / range, 1.0);
    m_preview->scrollToFraction(fraction);
}
