/*
 * Copies a format string in one pass and puts the next argument in place of each placeholder it
 * recognises.
 */
#include "ULFormat.h"

QString ULFormat(const QString &format, std::initializer_list<QVariant> arguments)
{
    QString out;
    out.reserve(format.size() + 16 * int(arguments.size()));
    auto next = arguments.begin();
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != u'%' || i + 1 >= n) {
            out.append(c);
            continue;
        }
        // Parse "%[0][width](@|ld|lu|d)".
        qsizetype j = i + 1;
        if (format.at(j) == u'%') {
            out.append(u'%');
            i = j;
            continue;
        }
        bool zeroPad = false;
        int width = 0;
        if (format.at(j) == u'0') {
            zeroPad = true;
            ++j;
        }
        while (j < n && format.at(j).isDigit()) {
            width = width * 10 + format.at(j).digitValue();
            ++j;
        }
        qsizetype end = -1;
        bool isText = false;
        if (j < n && format.at(j) == u'@') {
            end = j + 1;
            isText = true;
        } else if (j + 1 < n && format.at(j) == u'l' &&
                   (format.at(j + 1) == u'd' || format.at(j + 1) == u'u')) {
            end = j + 2;
        } else if (j < n && format.at(j) == u'd') {
            end = j + 1;
        }
        // Only the percent sign is copied here. The characters after it follow as plain text in
        // the next turns, and no argument is used up.
        if (end < 0 || next == arguments.end()) {
            out.append(c);
            continue;
        }
        const QVariant &arg = *next++;
        const QString text = isText ? arg.toString() : QString::number(arg.toLongLong());
        // The width is a minimum, so longer text is never cut. Zeros go after a minus sign: "%05d"
        // with -42 gives "-0042". Texts are padded with spaces even when a zero was asked for.
        if (text.size() < width) {
            const QChar pad = zeroPad && !isText ? u'0' : u' ';
            if (pad == u'0' && text.startsWith(u'-'))
                out.append(u'-').append(QString(width - text.size(), pad)).append(text.mid(1));
            else
                out.append(QString(width - text.size(), pad)).append(text);
        } else {
            out.append(text);
        }
        // The loop's own increment then lands on the first character after the placeholder.
        i = end - 1;
    }
    return out;
}
