#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class ULEditorView;
class ULPreview;

// The editor view's live preview: made by the chosen engine when it is first shown, then given
// the page's HTML after each pause in the typing, in place when its document allows, whole
// otherwise (a new page, a new language or appearance), and scrolled as the text is. What it
// shows (the text, the folder its links and pictures resolve against, the language, the line
// breaks, whether it is visible) is the editor's.
class ULEditorPreview : public QObject
{
    Q_OBJECT

public:
    // The engine of every preview created afterwards (see ULEditorView::setPreviewFactory).
    static void setFactory(std::function<ULPreview *(QWidget *parent)> factory);

    ULEditorPreview(ULEditorView *editor, QWidget *pane);
    ~ULEditorPreview() override;

    // The preview, or null while it has never been shown.
    ULPreview *preview() const { return m_preview; }
    // Whether its document has finished loading (in-place updates need it).
    bool isLoaded() const { return m_loaded; }
    // Whether a change waits for the preview to be shown again.
    bool needsUpdate() const { return m_needsUpdate; }
    void setNeedsUpdate() { m_needsUpdate = true; }
    // The next update loads a whole new document.
    void reloadWhole() { m_loaded = false; }

    void ensure();
    // Shows the text as it is now, or notes that it must once the preview is visible again.
    void update();
    // Scrolls to the share of the text that is scrolled away.
    void syncScroll();

signals:
    void loaded();
    void updated();
    void linkClicked(const QUrl &url);

private:
    void loadWhole(const QString &bodyHTML);

    ULEditorView *m_editor;
    QWidget *m_pane;
    ULPreview *m_preview = nullptr;
    bool m_loaded = false;
    bool m_needsUpdate = false;
    // Counts full loads, so that the answer to an in-place update made for an earlier document
    // is not taken for the current one.
    quint64 m_generation = 0;
};
