#pragma once

#include "ULBlockGroups.h"
#include "ULHTMLBlocks.h"
#include "ULLiteContainer.h"
#include "ULLiteSelection.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <vector>

// The light engine's page: the preview document drawn by the layout library on paper, in a
// scrolling widget. A long page is laid out as a stack of small documents of a few dozen blocks
// each, so that a change parses and lays out again only the groups that it touches, and a paint
// draws only the groups in view.
class QAction;
class QTimer;

class ULLiteView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit ULLiteView(QWidget *parent = nullptr);
    ~ULLiteView() override;

    // Shows a whole document; relative addresses resolve against `baseURL`.
    void setDocument(const QString &html, const QUrl &baseURL);
    // Replaces the content element's inner HTML; false when the document has none.
    bool replaceContent(const QString &html);
    void scrollToFraction(double fraction);

    // What the page shows is read through a ULLiteInspector.
    // Draws the page as it shows now into an image of the viewport's size.
    QImage grabPage();
    // Whether groups out of view still wait to be laid out at the current width.
    bool hasPendingLayout() const;
    // Lays out at once everything that waits.
    void finishLayout();

    // The text selected with the mouse or the keyboard, as plain text: blocks apart by an empty
    // line, a line break as a line feed.
    QString selectedText() const;
    bool hasSelection() const;
    // The words and spaces laid out, in the page's coordinates, in reading order.
    QList<std::pair<QRect, QString>> textRuns();
    // The whole page as plain text, as selectedText() gives a selection; lays out what waits.
    QString pageText();
    // Lets the page answer assistive technology with its text; does its work once.
    static void installAccessibility();
    // Copy and Select All of the Edit menu, reached through the window's chain.
    Q_INVOKABLE bool validateMenuItem(QAction *item);

public slots:
    void copy();
    void selectAll();
    void clearSelection();

signals:
    void linkActivated(const QUrl &url);
    // A click on a link to another page of the notebook ("[[Title]]"): its title.
    void pageLinkActivated(const QString &title);
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class ULLiteInspector;

    // What the view keeps of each of the block groups, in their order.
    struct Group
    {
        std::shared_ptr<litehtml::document> document;
        int top = 0;
        // The height at the current width: measured, or while the group waits to be laid out
        // again at a new width, the measured height scaled to it.
        int height = 0;
        int measuredHeight = 0;
        // The width that measuredHeight holds for, and the one the document was laid out at
        // (none while it is not parsed yet).
        int basisWidth = -1;
        int laidOutWidth = -1;
        // Laid out and measured, then let go of while far from the view.
        bool unloaded = false;
        // The page's top and bottom padding belong to the first and the last group.
        bool first = false;
        bool last = false;
        // The group as last drawn, while it is in view or next to it: scrolling then only
        // copies pixels, and the layout library walks a group once, not at every step.
        QImage picture;
        // The group's text and where each of its words lies, made when first asked for at the
        // current width.
        std::shared_ptr<ULLiteRuns> runs;
    };

    // A place in the page's text: a group and a character of its text.
    struct TextPosition
    {
        int group = 0;
        int offset = 0;
        bool operator<(const TextPosition &o) const
        {
            return group < o.group || (group == o.group && offset < o.offset);
        }
        bool operator==(const TextPosition &o) const
        {
            return group == o.group && offset == o.offset;
        }
    };
    const ULLiteRuns *runsOf(size_t index);
    TextPosition positionAt(const QPoint &point);
    void setSelection(const TextPosition &anchor, const TextPosition &focus);
    // The mouse's part in selecting; endSelection() says whether the press made a selection.
    void beginSelection(QMouseEvent *event);
    void extendSelection(QMouseEvent *event);
    bool endSelection(QMouseEvent *event);
    void paintSelection(QPainter &painter, size_t index, int y, const QRect &area);

    void loadWhole();
    qsizetype charactersOf(size_t index) const;
    size_t indexOf(const Group &group) const { return size_t(&group - m_groups.data()); }
    // Parses the group's HTML and lays it out; render() only lays it out again.
    void layOut(Group &group);
    void parse(Group &group);
    void render(Group &group);
    struct Anchor
    {
        int group = -1;
        double offset = 0; // how far into the group the view's top is, as a fraction
    };
    Anchor anchorAtTop() const;
    int layoutWidth() const;
    void restoreAnchor(const Anchor &anchor);
    // Places the groups after heights changed, and keeps the anchored place in view.
    void restack(const Anchor &anchor);
    bool needsLayout(const Group &group) const;
    // Parses a group not parsed yet, or lays out one parsed for another width.
    void layOutAgain(Group &group);
    void layOutInView();
    void layOutPending();
    void placeGroups();
    void ensureLaidOut();
    void updateScrollRange();
    int groupAt(int documentY) const;
    void paintPage(QPainter &painter, const QRect &area);
    void drawGroup(QPainter &painter, Group &group, int y, const QRect &area);
    // Draws the group's picture if it has none; false for a group too tall to keep one.
    bool ensurePicture(Group &group);
    QSize pictureSize(const Group &group) const;
    // Parses again a group let go of; false when the group has no document to draw yet.
    bool ensureDocument(Group &group);
    // Lets go of the documents far from the view; `trim` gives the freed memory back as well.
    void releaseFarDocuments(bool trim);
    void prepareNeighbours();
    // Hands a mouse event to the group under it.
    Group *groupUnder(const QPoint &point, int *x, int *y);
    // The link under the mouse as the group last saw it, or null.
    static const litehtml::element *linkUnderMouse(const Group &group);

    ULLiteContainer m_container;
    std::unique_ptr<litehtml::context> m_context;
    std::unique_ptr<litehtml::css> m_pageStyles;
    ULHTMLBlocks::Document m_document;
    ULBlockGroups m_blockGroups;
    std::vector<Group> m_groups;
    int m_width = -1;
    int m_height = 0;
    int m_groupsLaidOut = 0;
    int m_documentsLoaded = 0;
    // The group that saw the mouse go down, so that its release goes to the same one.
    int m_pressedGroup = -1;
    int m_hoveredGroup = -1;
    const litehtml::element *m_pressedLink = nullptr;
    QTimer *m_prepareTimer = nullptr;
    QTimer *m_layoutTimer = nullptr;
    TextPosition m_selectionAnchor;
    TextPosition m_selectionFocus;
    bool m_selecting = false;
};
