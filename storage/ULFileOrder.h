#pragma once

#include <QByteArray>
#include <QString>

// The order of names in a file browser: letter case and accents matter only to break ties, runs
// of digits compare by their value ("Marc 9" before "Marc 10"), letters in the user's locale.
int ULFileOrderCompare(const QString &a, const QString &b);

// A key whose bytewise order is that of ULFileOrderCompare: made once per name, it makes
// sorting a long list cheap.
QByteArray ULFileOrderKey(const QString &name);
