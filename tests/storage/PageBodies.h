#pragma once

#include <QString>
#include <QTest>

// Page texts that a writer may type at the top of a page and that look, in part, like a block
// of fields. Each row gives the body and what reading it back must give (its CR LF as LF).
inline void addPageBodyRows()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    auto row = [](const char *name, const QString &body, const QString &expected) {
        QTest::newRow(name) << body << expected;
    };
    const QString scenes = u"---\nScène 1\n\n---\n\nScène 2"_qs;
    row("dashed scene breaks", scenes, scenes);
    row("colon line between dashes", u"---\ntitre: faux\n---\nTexte"_qs,
        u"---\ntitre: faux\n---\nTexte"_qs);
    row("an empty block of its own", u"---\n---\nTexte"_qs, u"---\n---\nTexte"_qs);
    row("closing dashes at the very end", u"---\nA\n---"_qs, u"---\nA\n---"_qs);
    row("byte-order mark before dashes", u"\uFEFF---\nA\n---\nB"_qs, u"\uFEFF---\nA\n---\nB"_qs);
    row("byte-order mark before text", u"\uFEFFTexte"_qs, u"\uFEFFTexte"_qs);
    row("CR LF dashes", u"---\r\nA\r\n---\r\nB"_qs, u"---\nA\n---\nB"_qs);
    row("three dashes alone", u"---"_qs, u"---"_qs);
    row("dashes without a closing line", u"---\nTexte\n"_qs, u"---\nTexte\n"_qs);
    row("four dashes", u"----\nA\n----\nB"_qs, u"----\nA\n----\nB"_qs);
    row("empty line first", u"\nTexte"_qs, u"\nTexte"_qs);
    row("plain text", u"Texte\n"_qs, u"Texte\n"_qs);
    row("empty", u""_qs, u""_qs);
}
