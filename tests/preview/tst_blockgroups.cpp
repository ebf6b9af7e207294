/*
 * Checks how a list of HTML blocks is cut into groups of about a given number of characters, and
 * how small a run of groups is replaced when the blocks change. The cutting test compares group
 * lengths for a whole page; the editing test cuts one page, replaces its blocks and compares the
 * reported first group, removed count and inserted count. Both then check that the groups still
 * cover the blocks in order without gap or overlap. The helpers build blocks whose lengths, tags
 * included, are chosen against the group size.
 */
#include "ULBlockGroups.h"

#include <QtTest>

#include <optional>

// How the light engine cuts a page into groups, and which groups an edit lays out again. A
// group size of 20 characters keeps the pages short: a paragraph of 20 characters fills a group.
class TestBlockGroups : public QObject
{
    Q_OBJECT

private slots:
    void cutting_data();
    void cutting();
    void editing_data();
    void editing();
};

namespace {

// The tags count towards the size: the default paragraph is 13 letters and 7 characters of tags,
// exactly 20.
constexpr qsizetype Size = 20;

// With 5 letters a paragraph has 12 characters, so one does not fill a group but two, at 24, do.
QString paragraph(char letter, int length = 13)
{
    return QStringLiteral("<p>%1</p>").arg(QString(length, QLatin1Char(letter)));
}

QString heading(char letter)
{
    return QStringLiteral("<h2>%1</h2>").arg(QLatin1Char(letter));
}

// A list has 11 letters and 18 characters of tags, 29 in all. Three make 87, past four times the
// size (80), so five lists are cut as 3 and 2.
QString list(char letter)
{
    return QStringLiteral("<ul><li>%1</li></ul>").arg(QString(11, QLatin1Char(letter)));
}

QList<qsizetype> groupLengths(const ULBlockGroups &groups)
{
    QList<qsizetype> lengths;
    for (const ULBlockGroups::Group &group : groups.groups())
        lengths.append(group.blockCount);
    return lengths;
}

// Every block in exactly one group, in order.
bool coversEveryBlock(const ULBlockGroups &groups)
{
    // Each group must start where the one before it ended, which rules out gaps and overlaps; the
    // total at the end catches blocks left over. A group of no blocks passes, as on an empty page.
    qsizetype next = 0;
    for (const ULBlockGroups::Group &group : groups.groups()) {
        if (group.firstBlock != next)
            return false;
        next += group.blockCount;
    }
    return next == groups.blocks().size();
}

// The views point into the strings of the given list, which must stay alive and unchanged while
// they are in use.
QList<QStringView> views(const QStringList &blocks)
{
    QList<QStringView> out;
    for (const QString &block : blocks)
        out.append(block);
    return out;
}

} // namespace

void TestBlockGroups::cutting_data()
{
    QTest::addColumn<QStringList>("blocks");
    QTest::addColumn<QList<qsizetype>>("lengths");

    QTest::newRow("empty page: one empty group") << QStringList() << QList<qsizetype>{0};
    QTest::newRow("a full paragraph a group")
        << QStringList{paragraph('a'), paragraph('b'), paragraph('c')}
        << QList<qsizetype>{1, 1, 1};
    QTest::newRow("short paragraphs share a group")
        << QStringList{paragraph('a', 5), paragraph('b', 5), paragraph('c', 5), paragraph('d', 5)}
        << QList<qsizetype>{2, 2};
    // The first paragraph fills a group by itself, but the cut waits until the next block is a
    // paragraph, so the heading goes with it.
    QTest::newRow("a heading stays with the paragraph before it")
        << QStringList{paragraph('a'), heading('h'), paragraph('b')} << QList<qsizetype>{2, 1};
    QTest::newRow("no paragraph: cut at four times the size")
        << QStringList{list('a'), list('b'), list('c'), list('d'), list('e')}
        << QList<qsizetype>{3, 2};
}

void TestBlockGroups::cutting()
{
    QFETCH(QStringList, blocks);
    QFETCH(QList<qsizetype>, lengths);

    ULBlockGroups groups(Size);
    groups.setBlocks(blocks);
    QCOMPARE(groupLengths(groups), lengths);
    QVERIFY(coversEveryBlock(groups));
}

void TestBlockGroups::editing_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("firstGroup");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("inserted");

    const QStringList page{paragraph('a'), paragraph('b'), paragraph('c'), paragraph('d')};
    // Works on a copy, so the shared page stays the same for the rows after it.
    auto edited = [&](qsizetype index, const QString &block) {
        QStringList out = page;
        out[index] = block;
        return out;
    };

    QTest::newRow("same blocks: nothing to lay out") << page << page << false << 0 << 0 << 0;
    QTest::newRow("a paragraph in the middle")
        << page << edited(1, paragraph('x')) << true << 1 << 1 << 1;
    QTest::newRow("the first paragraph")
        << page << edited(0, paragraph('x')) << true << 0 << 1 << 1;
    QTest::newRow("two paragraphs far apart: the groups between too")
        << page << QStringList{paragraph('x'), paragraph('b'), paragraph('c'), paragraph('y')}
        << true << 0 << 4 << 4;
    // The last group is laid out again with the new paragraph: one group goes and two come.
    QTest::newRow("a paragraph added at the end")
        << page << (QStringList(page) << paragraph('e')) << true << 3 << 1 << 2;
    // Four groups less one plus one are still four for the three blocks left, so this row expects
    // a group that holds no block.
    QTest::newRow("the last paragraph removed") << page << page.mid(0, 3) << true << 3 << 1 << 1;
    // A group that began with a heading would stack with a seam: the heading joins the group
    // before.
    QTest::newRow("a heading put before a paragraph")
        << page
        << QStringList{paragraph('a'), heading('h'), paragraph('b'), paragraph('c'),
                       paragraph('d')}
        << true << 0 << 1 << 1;
}

void TestBlockGroups::editing()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(bool, changed);
    QFETCH(int, firstGroup);
    QFETCH(int, removed);
    QFETCH(int, inserted);

    ULBlockGroups groups(Size);
    groups.setBlocks(before);
    // Taken before replaceBlocks, which changes the groups in place.
    const size_t countBefore = groups.groups().size();
    const std::optional<ULBlockGroups::Change> change = groups.replaceBlocks(views(after));

    QCOMPARE(change.has_value(), changed);
    QCOMPARE(groups.blocks(), after);
    QVERIFY(coversEveryBlock(groups));
    if (!change)
        return;
    QCOMPARE(int(change->firstGroup), firstGroup);
    QCOMPARE(int(change->removed), removed);
    QCOMPARE(int(change->inserted), inserted);
    // Ties the report to the result: adding a paragraph at the end takes 4 groups to 4 - 1 + 2 =
    // 5.
    QCOMPARE(groups.groups().size(), countBefore - change->removed + change->inserted);
}

QTEST_GUILESS_MAIN(TestBlockGroups)
#include "tst_blockgroups.moc"
