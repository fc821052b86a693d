// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A reader document whose answers a test writes, standing for an engine that reads a damaged or hostile book:
// what the engine says goes through ReaderDocument's public calls unchanged, so a test sees what they make of it.
// Its renders can be held until the test lets them go.
#include "reader_engine/reader_engine.h"

#include <QColor>
#include <QIODevice>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <functional>

namespace lorevane::test {

// Where a scripted document's renders wait while held: shared, so a test can let them go after the document's
// owners are gone.
struct RenderGate {
    QMutex mutex;
    QWaitCondition changed;
    bool held = false;
    // A held render waits even when its caller stops it, as an engine call that cannot be stopped does.
    bool unstoppable = false;
    QList<RenderRequest> requests;

    void hold(bool evenWhenStopped = false)
    {
        QMutexLocker lock(&mutex);
        held = true;
        unstoppable = evenWhenStopped;
    }
    void release()
    {
        QMutexLocker lock(&mutex);
        held = false;
        changed.wakeAll();
    }
    bool isHeld()
    {
        QMutexLocker lock(&mutex);
        return held;
    }
    QList<RenderRequest> renders()
    {
        QMutexLocker lock(&mutex);
        return requests;
    }
};

class ScriptedReaderDocument : public ReaderDocument {
public:
    explicit ScriptedReaderDocument(int pages, QSizeF size = {420, 595})
        : sizeOf([size](int) { return size; })
    {
        m_pageCount = pages;
    }
    ~ScriptedReaderDocument() override
    {
        if (onDestroyed)
            onDestroyed();
    }

    void setTitle(const QString& title) { m_title = title; }

    // The engine's answers, read on whichever thread calls.
    std::function<QSizeF(int page)> sizeOf;
    PageText pageText;
    QList<PdfLink> pageLinks;
    PdfOutline bookOutline;
    std::function<void()> onDestroyed;
    // Renders wait here while it is held (or until the caller cancels theirs), as a slow engine would.
    const std::shared_ptr<RenderGate> gate = std::make_shared<RenderGate>();

    QList<RenderRequest> renders() { return gate->renders(); }
    int rendersStarted() { return int(gate->renders().size()); }
    int engineCalls() const { return m_engineCalls.load(); }

protected:
    QSizeF readPageSize(int page) override
    {
        ++m_engineCalls;
        return sizeOf(page);
    }
    QImage renderRegion(const RenderRequest& request, const std::atomic_bool* cancelled) override
    {
        ++m_engineCalls;
        {
            QMutexLocker lock(&gate->mutex);
            gate->requests << request;
            while (gate->held && (gate->unstoppable || !(cancelled && cancelled->load())))
                gate->changed.wait(&gate->mutex, 10);
        }
        if (cancelled && cancelled->load())
            return {};
        const QRect region = request.region.isEmpty() ? QRect(QPoint(), request.imageSize) : request.region;
        QImage image(region.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::darkGreen);
        return image;
    }
    PageText readText(int) override
    {
        ++m_engineCalls;
        return pageText;
    }
    QList<PdfLink> readLinks(int) override
    {
        ++m_engineCalls;
        return pageLinks;
    }
    PdfOutline readOutline(int, int) override
    {
        ++m_engineCalls;
        return bookOutline;
    }

private:
    std::atomic_int m_engineCalls = 0;
};

// An engine that hands out one scripted document, whatever the device holds; nothing after it.
class ScriptedReaderEngine : public ReaderEngine {
public:
    explicit ScriptedReaderEngine(std::unique_ptr<ScriptedReaderDocument> document)
        : m_document(std::move(document))
    {
    }
    QString name() const override { return QStringLiteral("scripted"); }
    std::unique_ptr<ReaderDocument> open(QIODevice*) override { return std::move(m_document); }

private:
    std::unique_ptr<ScriptedReaderDocument> m_document;
};

} // namespace lorevane::test
