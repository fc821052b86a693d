// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "reader_engine/reader_engine.h"

#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QSizeF>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QIODevice;
class QThreadPool;

namespace lorevane {

// The engine work for the one document a view shows, run on the engine's threads one job at a time (the document
// serialises its calls, so a second job would only wait behind the first): the load (the book opened, the sizes
// the first layout needs and the start page drawn, in one job), reading page sizes, drawing pages with a stop
// flag, and other tasks queued by their owners. Which page to measure or draw is the view's choice: whenever the
// worker is free the queue asks its picker, first for work on what is in view, then (after the queued tasks) for
// background work, so every job is picked from what is visible when the previous one ends. Results come back on
// this thread by signal; a result of an earlier document, or of a render that was stopped, never does.
//
// A document the queue opened is shared, with the device it reads, by the job under way: replacing it or
// destroying the queue never waits for that job, which goes on alone, and whichever lets go last frees the
// document, then the device (on the worker when the job ends last). A document its caller owns is waited for.
class ReaderJobs : public QObject {
    Q_OBJECT
public:
    // The sizes or the image the picker asks for next; None for nothing.
    struct PageJob {
        enum class Kind { None, Measure, Render };
        Kind kind = Kind::None;
        QList<int> pages;    // Measure: the pages whose sizes are read, in this order
        bool sliced = false; // Measure: ends after a slice of engine time, at least one page read
        int page = -1;       // Render
        QSize size;          // Render: the whole page, in pixels

        static PageJob measure(QList<int> pages, bool sliced)
        {
            PageJob job;
            job.kind = Kind::Measure;
            job.pages = std::move(pages);
            job.sliced = sliced;
            return job;
        }
        static PageJob render(int page, QSize size)
        {
            PageJob job;
            job.kind = Kind::Render;
            job.page = page;
            job.size = size;
            return job;
        }
    };
    enum class Urgency { InView, Background };
    using JobPicker = std::function<PageJob(Urgency urgency)>;
    // Draws one page at the given size in pixels in place of the engine; runs on the worker, never two at once.
    using PageRenderer = std::function<QImage(ReaderDocument* document, int page, QSize size)>;
    // Runs on the worker with the document; what it returns runs on this thread afterwards.
    using Work = std::function<std::function<void()>(ReaderDocument* document)>;

    // The start page, and the scale (pixels per point, device pixels per pixel) the load draws it at.
    struct Opening {
        int page = 0;
        qreal scale = 1;
        qreal pixelRatio = 1;
    };
    // What the load read for the first layout: the sizes of the first page, the start page and the next, and the
    // start page as drawn (a null image when it was not).
    struct Opened {
        QList<std::pair<int, QSizeF>> sizes;
        int drawnPage = -1;
        QSize drawnSize;
        QImage image;
    };

    // engine: what open() reads books with; without one nothing opens.
    explicit ReaderJobs(std::shared_ptr<ReaderEngine> engine, QObject* parent = nullptr);
    ~ReaderJobs() override;

    ReaderDocument* document() const { return m_document.get(); }
    // Works for this document from now on (none for nullptr), which its caller keeps alive meanwhile: the queue
    // waits for a job on it before it lets go of it. What was queued or under way for the previous one is dropped.
    void setDocument(ReaderDocument* document);
    // Lets go of the document as setDocument does, then reads the book on device with the engine on the worker;
    // `opened` or `openFailed` follows, and the document is the queue's from then on. False, and nothing done
    // beyond letting go, without an engine.
    bool open(std::shared_ptr<QIODevice> device, Opening opening);

    void setJobPicker(JobPicker picker) { m_picker = std::move(picker); }
    // The load then leaves the start page to the renderer too.
    void setPageRenderer(PageRenderer renderer) { m_renderer = std::move(renderer); }
    // Starts the next job unless one is under way, whose end starts the next.
    void startNext();
    // The page the render under way draws, or -1.
    int pageBeingDrawn() const;
    // Stops the render (or the load's drawing) under way; its image is dropped.
    void stopRender();

    // `work` runs between the picker's in-view and background jobs, in the order queued, unless `owner` is gone,
    // cancelled its tasks or the document changed first; so does what it returns, on this thread.
    void queueTask(QObject* owner, Work work);
    // Drops the owner's queued tasks, and the result of its task under way.
    void cancelTasks(QObject* owner);

Q_SIGNALS:
    // The load ended: the document is there to be shown.
    void opened(const ReaderJobs::Opened& opened);
    // The device held no book the engine could read; there is no document.
    void openFailed();
    // A page drawn at size, or a null image when the engine could not draw it.
    void pageRendered(int page, QSize size, const QImage& image);
    void sizesRead(const QList<std::pair<int, QSizeF>>& sizes);

private:
    // The document a load made, taken out on this thread: the job's result, which the future keeps a copy of,
    // then holds nothing.
    struct OpenedDocument {
        std::shared_ptr<ReaderDocument> document;
    };
    // What one worker job brings back: a page's image, a document, or the real sizes of some pages.
    struct Result {
        QImage image;
        bool cancelled = false; // the render was stopped
        QList<std::pair<int, QSizeF>> sizes;
        std::function<void()> then; // an engine task's own result
        std::shared_ptr<OpenedDocument> opened;
        int drawnPage = -1; // the page a load drew, at size
        QSize size;
    };
    struct Task {
        QPointer<QObject> owner;
        Work work;
        quint64 cancelMark = 0;
    };
    struct Job {
        enum class Kind { Load, Measure, Render, Task } kind;
        int page = -1; // the page rendered
        QSize size;
        quint64 generation = 0;
        quint64 serial = 0;
        QPointer<QObject> owner; // of a task
        quint64 cancelMark = 0;
    };

    void hold(std::shared_ptr<ReaderDocument> document, bool owned);
    void letGo();
    void restartWatcher();
    void start(Job job, std::function<Result()> work);
    void startPageJob(PageJob job);
    void jobFinished();

    std::shared_ptr<ReaderEngine> m_engine;
    // What the jobs hold: one open() made (owning it and its device), or one the caller owns (held without
    // owning it: the queue then waits for its jobs before it lets go of it).
    std::shared_ptr<ReaderDocument> m_document;
    bool m_owned = false;
    JobPicker m_picker;
    PageRenderer m_renderer;
    // Bumped when the document changes: a job of an earlier one is dropped when it ends.
    quint64 m_generation = 0;
    QFutureWatcher<Result>* m_watcher;
    std::optional<Job> m_job; // in flight until its result has been handled on this thread
    quint64 m_jobSerial = 0;
    std::shared_ptr<std::atomic_bool> m_renderStop; // of the render (or load) under way
    QList<Task> m_tasks;
    // Bumped by cancelTasks: a task queued or started before it is dropped.
    quint64 m_cancelMark = 0;
    QHash<QObject*, quint64> m_cancelledBefore;
    QThreadPool* m_ownThreads = nullptr; // for a document its caller owns, without an engine
};

} // namespace lorevane
