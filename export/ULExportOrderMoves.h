#pragma once

#include "ULError.h"
#include "ULExportOrder.h"
#include "ULPageMoves.h"

// After pages of the book were renumbered or moved to another section: an export order the
// writer chose keeps its order under the pages' new names; one the writer never changed (the
// book's order then) follows the book's new order. Nothing is written when none was saved.
// `before` and `defaultBefore` are currentOrder() and defaultOrder() taken before the move.
[[nodiscard]] bool ULExportOrderFollowMoves(const QString &notebook,
                                            const QList<ULExportPage> &before,
                                            const QList<ULExportPage> &defaultBefore,
                                            const QList<ULPageMoves::Rename> &renames,
                                            ULError *error = nullptr);
