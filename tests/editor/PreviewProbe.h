/*
 * Lets one test read and click a preview without knowing which engine draws it. A test calls
 * make() with the engine's name and its editor, then uses the common interface. The web probe
 * sends scripts to the page and waits for their answers, while the light probe asks the view and
 * its inspector directly. Neither owns the editor, which must outlive the probe. Both give the
 * same empty or invalid values when something is absent, so that one expected result can serve for
 * both.
 */
#pragma once

#include "ULEditorView.h"
#include "ULLiteInspector.h"
#include "ULLitePreview.h"
#include "ULLiteView.h"
#include "ULPreview.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollBar>
#include <QtTest>

#include <memory>

// Reads what an editor's preview shows, whatever its engine: the web engine through scripts run
// in the page, the light engine through its view. The editor tests run one table of cases over
// both engines with it.
class PreviewProbe
{
public:
    virtual ~PreviewProbe() = default;
    // The probe must fit the preview the editor really has: the name alone decides, and the editor
    // is not asked.
    static std::unique_ptr<PreviewProbe> make(const QString &engine, ULEditorView *editor);

    // Empty when the document has no content element.
    virtual QString contentHTML() = 0;
    virtual QString language() = 0;
    // Marks the document shown now; the mark survives an in-place update, not a reload.
    virtual void markDocument() = 0;
    virtual bool documentIsMarked() = 0;
    // Leaves a document without the content element in the preview, as if someone else's page
    // had been loaded.
    virtual void removeContentElement() = 0;
    // The absolute addresses of the first picture and the first link.
    virtual QString imageSource() = 0;
    virtual QString linkAddress() = 0;
    // Where to click the first element that a simple selector ("a", "#contenu p") names, in the
    // coordinates of clickTarget(); (-1, -1) when there is none.
    virtual QPoint elementPoint(const QString &selector) = 0;
    // Shared by both engines, since it rests on elementPoint() alone.
    QPoint linkPoint() { return elementPoint(QStringLiteral("a")); }
    // The natural size of the first picture, invalid while it has not been read.
    virtual QSize imageSize() = 0;
    virtual QWidget *clickTarget() = 0;
    virtual double scrollY() = 0;
    virtual double maximumScrollY() = 0;
    virtual int paragraphCount() = 0;
    virtual QString lastBlockText() = 0;
    virtual QColor pageBackground() = 0;
    // The box of every word of the content as laid out, in reading order.
    virtual QList<QRect> wordBoxes() = 0;
};

// Each reading is a script run in the page. A script that gives null or no answer ends as an empty
// string, zero or an empty list through the QVariant conversions.
class WebPreviewProbe : public PreviewProbe
{
public:
    explicit WebPreviewProbe(ULEditorView *editor) : m_editor(editor) {}

    // Turns a text into a quoted script literal, with its quotes and backslashes escaped. A JSON
    // document holds an array or an object, not a bare string, so the text goes into an array and
    // the brackets are cut: ["a"] is 5 bytes, and the 3 from the second on are "a" with its
    // quotes.
    static QString scriptString(const QString &text)
    {
        const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(json.mid(1, json.size() - 2));
    }

    // Makes an asynchronous answer look like a plain call: events are run until the callback
    // comes, for ten seconds at most. Without an answer it warns and returns an invalid value.
    // Other events are handled during the wait, so the preview may change meanwhile.
    QVariant evaluate(const QString &script)
    {
        QVariant result;
        bool answered = false;
        m_editor->preview()->evaluate(script, [&](const QVariant &value) {
            result = value;
            answered = true;
        });
        if (!QTest::qWaitFor([&] { return answered; }, 10000))
            qWarning("no answer from the preview");
        return result;
    }
    QString contentHTML() override
    {
        return evaluate(QStringLiteral("(function(){var e=document.getElementById('contenu');"
                                       "return e ? e.innerHTML : null;})()"))
            .toString();
    }
    QString language() override
    {
        return evaluate(QStringLiteral("document.documentElement.lang")).toString();
    }
    // A property of the page's window disappears with a new document but stays when only the
    // content is replaced.
    void markDocument() override { evaluate(QStringLiteral("window.umberleafMark = 42; true")); }
    bool documentIsMarked() override
    {
        // A page without the mark answers undefined, which converts to 0.
        return evaluate(QStringLiteral("window.umberleafMark")).toInt() == 42;
    }
    void removeContentElement() override
    {
        evaluate(QStringLiteral("document.getElementById('contenu').remove(); true"));
    }
    QString imageSource() override
    {
        return evaluate(QStringLiteral("document.querySelector('img').src")).toString();
    }
    QString linkAddress() override
    {
        return evaluate(QStringLiteral("document.querySelector('a').href")).toString();
    }
    // The rectangle is relative to the visible part of the page, as mouse positions are, so it
    // follows the scrolling. The point is 4 pixels inside the corner: a link at (20, 30) gives
    // (24, 34).
    QPoint elementPoint(const QString &selector) override
    {
        const QVariantList rect =
            evaluate(
                QStringLiteral("(function(){var e=document.querySelector(%1);if(!e)return null;"
                               "var r=e.getBoundingClientRect();return [r.left+4, r.top+4];"
                               "})()")
                    .arg(scriptString(selector)))
                .toList();
        if (rect.size() != 2)
            return QPoint(-1, -1);
        return QPoint(rect.at(0).toInt(), rect.at(1).toInt());
    }
    QSize imageSize() override
    {
        const QVariantList size =
            evaluate(QStringLiteral("(function(){var e=document.querySelector('img');"
                                    "return e && e.complete ? [e.naturalWidth, e.naturalHeight]"
                                    " : null;})()"))
                .toList();
        // A picture that failed to load is also "complete" for the browser, but with a natural
        // width of 0, so it is ruled out here.
        if (size.size() != 2 || size.at(0).toInt() == 0)
            return QSize();
        return QSize(size.at(0).toInt(), size.at(1).toInt());
    }
    QWidget *clickTarget() override
    {
        QWidget *view = m_editor->preview()->widget();
        // The web view hands its input to a child widget, its focus proxy. Clicks sent to the view
        // itself would not reach the page.
        return view->focusProxy() ? view->focusProxy() : view;
    }
    double scrollY() override { return evaluate(QStringLiteral("window.scrollY")).toDouble(); }
    double maximumScrollY() override
    {
        return evaluate(QStringLiteral("document.body.scrollHeight - window.innerHeight"))
            .toDouble();
    }
    int paragraphCount() override
    {
        return evaluate(QStringLiteral("document.querySelectorAll('#contenu p').length")).toInt();
    }
    QString lastBlockText() override
    {
        return evaluate(QStringLiteral("document.getElementById('contenu').lastElementChild"
                                       ".textContent"))
            .toString();
    }
    QColor pageBackground() override
    {
        // "rgb(r, g, b)"
        const QString css =
            evaluate(QStringLiteral("getComputedStyle(document.documentElement).backgroundColor"))
                .toString();
        // "rgb(250, 248, 240)" is cut after the bracket, loses its last character and splits into
        // 250, 248 and 240. In an rgba() value the fourth part, the opacity, is ignored.
        const QStringList parts = css.mid(css.indexOf(u'(') + 1).chopped(1).split(u',');
        if (parts.size() < 3)
            return QColor();
        return QColor(parts.at(0).trimmed().toInt(), parts.at(1).trimmed().toInt(),
                      parts.at(2).trimmed().toInt());
    }

    // Walks the text nodes of the content and measures each run of characters without spaces. A
    // word broken over two lines gives two boxes, and a word cut by a tag gives one for each
    // piece. Boxes without width are left out.
    QList<QRect> wordBoxes() override
    {
        const QVariantList boxes =
            evaluate(QStringLiteral(
                         "(function(){var out=[];var root=document.getElementById('contenu');"
                         "var w=document.createTreeWalker(root,NodeFilter.SHOW_TEXT);var n;"
                         "while((n=w.nextNode())){var re=/\\S+/g;var m;"
                         "while((m=re.exec(n.data))){var r=document.createRange();"
                         "r.setStart(n,m.index);r.setEnd(n,m.index+m[0].length);"
                         "var rs=r.getClientRects();for(var i=0;i<rs.length;i++){var b=rs[i];"
                         "if(b.width>0)out.push([b.left,b.top,b.width,b.height]);}}}"
                         "return out;})()"))
                .toList();
        QList<QRect> rects;
        for (const QVariant &box : boxes) {
            const QVariantList b = box.toList();
            // Rounded outwards to whole pixels, so that no part of a word is lost: from 10.4 to
            // 30.6 becomes from 10 to 31.
            if (b.size() == 4)
                rects << QRectF(b.at(0).toDouble(), b.at(1).toDouble(), b.at(2).toDouble(),
                                b.at(3).toDouble())
                             .toAlignedRect();
        }
        return rects;
    }

private:
    ULEditorView *m_editor;
};

// Reads the view in the same process, so the answers come at once, except in
// removeContentElement(), which waits for a load.
class LitePreviewProbe : public PreviewProbe
{
public:
    explicit LitePreviewProbe(ULEditorView *editor) : m_editor(editor) {}

    // Null when the editor's preview is not the light one. The other methods use the result
    // unchecked, so this probe is only for an editor with the light engine.
    ULLiteView *view() const
    {
        auto *preview = qobject_cast<ULLitePreview *>(m_editor->preview());
        return preview ? preview->view() : nullptr;
    }
    QString contentHTML() override
    {
        return ULLiteInspector(*view()).hasContentElement()
                   ? ULLiteInspector(*view()).contentHTML()
                   : QString();
    }
    QString language() override { return ULLiteInspector(*view()).language(); }
    // The mark is the number of documents loaded so far: an in-place update leaves it unchanged, a
    // new load makes it differ.
    void markDocument() override { m_mark = ULLiteInspector(*view()).documentsLoaded(); }
    bool documentIsMarked() override
    {
        return m_mark == ULLiteInspector(*view()).documentsLoaded();
    }
    void removeContentElement() override
    {
        // What the preview shows is replaced by a page of someone else's, without the element.
        QSignalSpy loaded(m_editor->preview(), &ULPreview::loadFinished);
        m_editor->preview()->loadDocument(QStringLiteral("<html><body><p>autre</p></body></html>"),
                                          QUrl());
        // The spy's wait() needs a signal sent after it starts, so this relies on the load ending
        // once events run again.
        QVERIFY(loaded.wait(5000));
    }
    QString imageSource() override
    {
        const ULLiteInspector page(*view());
        // The attribute is as written in the page, perhaps relative. Resolving it gives the
        // absolute address a browser's src property has.
        return page
            .resolvedURL(page.elementAttribute(QStringLiteral("img"), QStringLiteral("src")))
            .toString();
    }
    QString linkAddress() override
    {
        const ULLiteInspector page(*view());
        return page.resolvedURL(page.elementAttribute(QStringLiteral("a"), QStringLiteral("href")))
            .toString();
    }
    QPoint elementPoint(const QString &selector) override
    {
        const QRect rect = ULLiteInspector(*view()).elementRect(selector);
        // The same 4 pixels inside the corner as in the web probe.
        return rect.isValid() ? rect.topLeft() + QPoint(4, 4) : QPoint(-1, -1);
    }
    QSize imageSize() override
    {
        // The layout gives a picture that could not be read no size of its own.
        const QRect rect = ULLiteInspector(*view()).elementRect(QStringLiteral("img"));
        return rect.isValid() && !rect.isEmpty() ? rect.size() : QSize();
    }
    // In a scrolling view the mouse events belong to the viewport, and so do the coordinates of
    // the clicks.
    QWidget *clickTarget() override { return view()->viewport(); }
    double scrollY() override { return view()->verticalScrollBar()->value(); }
    double maximumScrollY() override { return view()->verticalScrollBar()->maximum(); }
    // Counts the bare tag, so cases run over both engines need paragraphs without attributes.
    int paragraphCount() override { return int(contentHTML().count(QStringLiteral("<p>"))); }
    QString lastBlockText() override
    {
        QString html = contentHTML().trimmed();
        // Gives the HTML from the last paragraph on, tags included: "<p>un</p><p>deux</p>" gives
        // "<p>deux</p>", where the web probe gives "deux". A case for both engines should look for
        // a text within it, not for equality.
        const qsizetype start = html.lastIndexOf(QStringLiteral("<p>"));
        return start < 0 ? QString() : html.mid(start);
    }
    QColor pageBackground() override
    {
        // Takes a pixel near the top left corner, so the page must have nothing but its background
        // there.
        const QImage page = view()->grabPage();
        return page.isNull() ? QColor() : page.pixelColor(2, 2);
    }

    QList<QRect> wordBoxes() override
    {
        QList<QRect> rects;
        // Runs without a size or made of spaces alone are left out, as the web probe does.
        for (const auto &run : view()->textRuns())
            if (!run.first.isEmpty() && !run.second.trimmed().isEmpty())
                rects << run.first;
        return rects;
    }

private:
    ULEditorView *m_editor;
    // Below any number of loaded documents, so nothing passes for marked before markDocument().
    int m_mark = -1;
};

// Defined after both classes because it creates them, and inline because it stands in a header.
// Any name other than "light" gives the web probe, so a misspelt name is not reported.
inline std::unique_ptr<PreviewProbe> PreviewProbe::make(const QString &engine,
                                                        ULEditorView *editor)
{
    if (engine == QLatin1String("light"))
        return std::make_unique<LitePreviewProbe>(editor);
    return std::make_unique<WebPreviewProbe>(editor);
}
