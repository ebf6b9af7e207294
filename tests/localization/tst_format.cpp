/*
 * Table-driven checks of ULFormat, which fills %@, %ld and %lu from a list of values taken in
 * order. A row holds a format, its arguments and the exact text expected, and format() runs once
 * for each row.
 */
#include "ULFormat.h"

#include <QTest>

class tst_Format : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void format_data();
    void format();
};

void tst_Format::format_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text") << "« %@ »" << QVariantList{"Yann"} << "« Yann »";
    QTest::newRow("integers in order") << "%lu élément%@" << QVariantList{3, "s"} << "3 éléments";
    QTest::newRow("zero padded") << "%02ld - %@.md" << QVariantList{3, "Titre"} << "03 - Titre.md";
    QTest::newRow("padding never truncates")
        << "%02ld - %@.md" << QVariantList{120, "T"} << "120 - T.md";
    // The width counts the sign: -4 in three columns gets one zero, not two.
    QTest::newRow("negative padded") << "%03ld" << QVariantList{-4} << "-04";
    QTest::newRow("percent sign") << "100 %%" << QVariantList{} << "100 %";
    QTest::newRow("missing argument left as is") << "%@ et %@" << QVariantList{"a"} << "a et %@";
    // The text put in for %@ is itself "%ld". It must stay as it is, and the 2 must go to the
    // format's own %ld.
    QTest::newRow("text argument with placeholder is not refilled")
        << "%@ %ld" << QVariantList{"%ld", 2} << "%ld 2";
    QTest::newRow("lone percent at end") << "50%" << QVariantList{} << "50%";
}

void tst_Format::format()
{
    QFETCH(QString, format);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, expected);
    QString result;
    // Each call spells out its arguments in braces, so the row's size picks the call. The last
    // branch reads two values: a row with three needs a case of its own.
    switch (arguments.size()) {
    case 0:
        result = ULFormat(format, {});
        break;
    case 1:
        result = ULFormat(format, {arguments.at(0)});
        break;
    default:
        result = ULFormat(format, {arguments.at(0), arguments.at(1)});
        break;
    }
    QCOMPARE(result, expected);
}

QTEST_GUILESS_MAIN(tst_Format)
#include "tst_format.moc"
