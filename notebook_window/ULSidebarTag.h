#pragma once

#include "ULTagReference.h"

#include <QList>
#include <QString>

#include <memory>

// A tag of the tag section, with one reference per page that carries it.
class ULSidebarTag
{
public:
    // As written by the first page that carries the tag, in section order then page order.
    QString name;
    QList<std::shared_ptr<ULTagReference>> references;
};

using ULSidebarTagPtr = std::shared_ptr<ULSidebarTag>;
