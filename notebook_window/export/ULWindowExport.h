#pragma once

#include <QObject>

class ULProjectWindowController;

// File > Export… of a notebook window: the export window over this notebook, after the open
// page is saved (the "ulCommands" part of the window).
class ULWindowExport : public QObject
{
    Q_OBJECT

public:
    explicit ULWindowExport(ULProjectWindowController *controller);

public slots:
    void exportBook();

private:
    ULProjectWindowController *m_controller;
};
