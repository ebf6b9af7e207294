#pragma once

#include "ULProjectItem.h"

#include <QString>

#include <memory>

// A page shown once more under one of its tags. The wrapper gives that row a node of its own;
// the page itself is the very object that its section node of the same build holds.
class ULTagReference
{
public:
    QString parentTagName;
    ULProjectItemPtr referencedItem;
};

using ULTagReferencePtr = std::shared_ptr<ULTagReference>;
