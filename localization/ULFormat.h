#pragma once

#include <QString>
#include <QVariant>

#include <initializer_list>

// Fills a format string of the interface texts: "%@" takes a text, "%ld" and "%lu" an integer,
// "%02ld" an integer padded with zeros to at least two digits, "%%" is a percent sign. Arguments
// are used in order; a placeholder without an argument is left as it stands.
QString ULFormat(const QString &format, std::initializer_list<QVariant> arguments);
