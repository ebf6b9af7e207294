#pragma once

#include "ULPreview.h"

#include <QMetaObject>
#include <QUrl>
#include <QVariant>
#include <QWidget>

// A preview that shows nothing and answers at once, standing in for the web engine where only the
// files, the tree or the timings matter (tests and benchmarks of the notebook window).
class ULQuietPreview : public ULPreview
{
public:
    explicit ULQuietPreview(QWidget *parent) : m_widget(new QWidget(parent)) {}
    QWidget *widget() const override { return m_widget; }
    void loadDocument(const QString &, const QUrl &) override
    {
        QMetaObject::invokeMethod(this, &ULPreview::loadFinished, Qt::QueuedConnection);
    }
    void replaceContent(const QString &, const QString &, ReplaceDone done) override
    {
        if (done)
            done(true);
    }
    void scrollToFraction(double) override {}
    void evaluate(const QString &, EvaluateDone done) override
    {
        if (done)
            done(QVariant());
    }

private:
    QWidget *m_widget;
};
