#pragma once

#include "ULLiteView.h"

#include <QRect>
#include <QString>
#include <QUrl>

#include <utility>

// What a light view shows, read from outside it: for the tests, the benchmark and assistive
// technology. It reads the view as it is at each call and holds nothing of its own.
class ULLiteInspector
{
public:
    explicit ULLiteInspector(const ULLiteView &view);

    QString language() const;
    QString contentHTML() const;
    bool hasContentElement() const;
    int documentHeight() const;
    int groupCount() const;
    // Groups parsed and laid out since the document was set (a whole load counts them all).
    int groupsLaidOut() const;
    // Groups whose documents are held now (those far from the view are let go of).
    int documentsHeld() const;
    // How many full loads the view has made.
    int documentsLoaded() const;
    // The first element that matches a simple selector ("a", "img", "#contenu p"), in viewport
    // coordinates, and one of its attributes.
    QRect elementRect(const QString &selector) const;
    QString elementAttribute(const QString &selector, const QString &attribute) const;
    // Resolves an address of the page the way a click or an image would.
    QUrl resolvedURL(const QString &address) const;

private:
    std::pair<const ULLiteView::Group *, litehtml::element::ptr>
    findElement(const QString &selector) const;

    const ULLiteView &m_view;
};
