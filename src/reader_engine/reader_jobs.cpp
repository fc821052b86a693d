// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "reader_engine/reader_jobs.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>

namespace lorevane {

namespace {

// Engine time of one background job reading page sizes: a visible page's render waits at most this long
// behind it. At least one page is read per job.
constexpr qint64 kMeasureSliceNs = 4'000'000;

} // namespace

ReaderJobs::ReaderJobs(std::shared_ptr<ReaderEngine> engine, QObject* parent)
    : QObject(parent)
    , m_engine(std::move(engine))
    , m_watcher(new QFutureWatcher<Result>(this))
{
    connect(m_watcher, &QFutureWatcher<Result>::finished, this, &ReaderJobs::jobFinished);
}

ReaderJobs::~ReaderJobs()
{
    // A document the queue made is shared with the job under way, which frees it when it ends: only one the
    // caller owns is waited for. The watcher goes with the queue without waiting.
    stopRender();
    if (m_watcher->isRunning() && m_document && !m_owned)
        m_watcher->waitForFinished();
}

void ReaderJobs::letGo()
{
    // A page being drawn is no longer wanted. A job on a document the queue made holds it (and its device)
    // itself: it goes on alone and its result is dropped; one on a document the caller owns must be done before
    // the caller may free it.
    stopRender();
    if (m_watcher->isRunning()) {
        if (m_document && !m_owned)
            m_watcher->waitForFinished();
        else
            restartWatcher();
    }
    m_job.reset();
}

void ReaderJobs::restartWatcher()
{
    // A watcher goes without waiting for its future; a new one takes the next job at once.
    delete m_watcher;
    m_watcher = new QFutureWatcher<Result>(this);
    connect(m_watcher, &QFutureWatcher<Result>::finished, this, &ReaderJobs::jobFinished);
}

void ReaderJobs::stopRender()
{
    if (m_renderStop)
        m_renderStop->store(true);
}

int ReaderJobs::pageBeingDrawn() const
{
    return m_job && m_job->kind == Job::Kind::Render ? m_job->page : -1;
}

void ReaderJobs::hold(std::shared_ptr<ReaderDocument> document, bool owned)
{
    letGo();
    // The one open() made goes when another document replaces it, unless a job still holds it.
    m_document = std::move(document);
    m_owned = owned && m_document;
    ++m_generation;
    m_tasks.clear();
    m_cancelledBefore.clear();
}

void ReaderJobs::setDocument(ReaderDocument* document)
{
    hold(document ? std::shared_ptr<ReaderDocument>(document, [](ReaderDocument*) {}) : nullptr, false);
}

bool ReaderJobs::open(std::shared_ptr<QIODevice> device, Opening opening)
{
    hold(nullptr, false);
    if (!m_engine)
        return false;
    m_renderStop = std::make_shared<std::atomic_bool>(false);
    start({Job::Kind::Load, -1, {}, m_generation, 0, {}, 0}, [engine = m_engine, device = std::move(device),
                                                              opening, stop = m_renderStop,
                                                              drawHere = !m_renderer] {
        Result result;
        result.opened = std::make_shared<OpenedDocument>();
        std::unique_ptr<ReaderDocument> read = engine->open(device.get());
        if (!read)
            return result;
        // The document holds the device it reads, so that whoever lets go of it last frees both, in that
        // order.
        struct Book {
            std::shared_ptr<QIODevice> device;
            std::unique_ptr<ReaderDocument> document;
        };
        auto book = std::make_shared<Book>(Book{device, std::move(read)});
        std::shared_ptr<ReaderDocument> document(book, book->document.get());
        // The sizes the first layout needs, read here rather than on the UI thread or in a job of their
        // own: the first page's (every page's estimate) and those of the page it opens at and the next.
        const int count = document->pageCount();
        const int start = std::clamp(opening.page, 0, std::max(0, count - 1));
        for (int page : {0, start, start + 1})
            if (page < count && (result.sizes.isEmpty() || page > result.sizes.last().first))
                result.sizes.append({page, document->pageSize(page)});
        // And the start page itself, the one thing the reader waits for, without a trip through the UI
        // thread for a job of its own (computed as the layout computes it; a size that turns out different
        // is dropped and drawn again).
        const auto known = std::find_if(result.sizes.cbegin(), result.sizes.cend(),
                                        [start](const auto& entry) { return entry.first == start; });
        if (drawHere && known != result.sizes.cend() && known->second.isValid() && !known->second.isEmpty()) {
            const QSizeF pixels = (known->second * opening.scale) * opening.pixelRatio;
            result.drawnPage = start;
            result.size = {std::max(1, qRound(pixels.width())), std::max(1, qRound(pixels.height()))};
            result.image = document->render({start, result.size, {}, true}, stop.get());
            if (!result.image.isNull())
                result.image.convertTo(QImage::Format_ARGB32_Premultiplied);
        }
        result.opened->document = std::move(document);
        return result;
    });
    return true;
}

void ReaderJobs::startNext()
{
    // Only ever one job: the picker chooses from what the reader sees when the worker is free, never ahead.
    if (m_job || !m_document || m_document->pageCount() == 0)
        return;
    if (m_picker) {
        PageJob job = m_picker(Urgency::InView);
        if (job.kind != PageJob::Kind::None) {
            startPageJob(std::move(job));
            return;
        }
    }
    while (!m_tasks.isEmpty()) {
        Task task = m_tasks.takeFirst();
        if (!task.owner)
            continue;
        start({Job::Kind::Task, -1, {}, m_generation, 0, task.owner, task.cancelMark},
              [document = m_document, work = std::move(task.work)] {
                  Result result;
                  result.then = work(document.get());
                  return result;
              });
        return;
    }
    if (m_picker) {
        PageJob job = m_picker(Urgency::Background);
        if (job.kind != PageJob::Kind::None)
            startPageJob(std::move(job));
    }
}

void ReaderJobs::startPageJob(PageJob job)
{
    if (job.kind == PageJob::Kind::Render) {
        m_renderStop = std::make_shared<std::atomic_bool>(false);
        start({Job::Kind::Render, job.page, job.size, m_generation, 0, {}, 0},
              [renderer = m_renderer, document = m_document, page = job.page, size = job.size,
               stop = m_renderStop] {
                  Result result;
                  result.image = renderer ? renderer(document.get(), page, size)
                                          : document->render({page, size, {}, true}, stop.get());
                  result.cancelled = stop->load();
                  // The format painting uses: converted here rather than on the UI thread at every paint.
                  if (!result.image.isNull())
                      result.image.convertTo(QImage::Format_ARGB32_Premultiplied);
                  return result;
              });
        return;
    }
    start({Job::Kind::Measure, -1, {}, m_generation, 0, {}, 0},
          [document = m_document, pages = std::move(job.pages), sliced = job.sliced] {
              Result result;
              QElapsedTimer clock;
              clock.start();
              for (int page : pages) {
                  result.sizes.append({page, document->pageSize(page)});
                  if (sliced && clock.nsecsElapsed() >= kMeasureSliceNs)
                      break;
              }
              return result;
          });
}

void ReaderJobs::queueTask(QObject* owner, Work work)
{
    if (!owner || !work)
        return;
    m_tasks.append({owner, std::move(work), ++m_cancelMark});
    startNext();
}

void ReaderJobs::cancelTasks(QObject* owner)
{
    m_tasks.removeIf([owner](const Task& task) { return task.owner == owner; });
    m_cancelledBefore.insert(owner, ++m_cancelMark);
}

void ReaderJobs::start(Job job, std::function<Result()> work)
{
    job.serial = ++m_jobSerial;
    m_job = job;
    QThreadPool* threads = nullptr;
    if (m_engine) {
        m_engine->markWanted();
        threads = &m_engine->threads();
    } else {
        // Only a document its caller owns comes without an engine; its jobs are always waited for.
        if (!m_ownThreads) {
            m_ownThreads = new QThreadPool(this);
            m_ownThreads->setMaxThreadCount(1);
        }
        threads = m_ownThreads;
    }
    // The job holds the engine whose thread it runs on: the engine goes only once its work is done.
    m_watcher->setFuture(
        QtConcurrent::run(threads, [engine = m_engine, work = std::move(work)] { return work(); }));
}

void ReaderJobs::jobFinished()
{
    if (!m_job || m_watcher->future().resultCount() == 0)
        return;
    const Job job = *m_job;
    Result result = m_watcher->result();
    if (job.generation == m_generation && job.kind == Job::Kind::Load) {
        m_job.reset();
        std::shared_ptr<ReaderDocument> document = std::move(result.opened->document);
        const bool failed = !document;
        hold(std::move(document), true);
        // The view lays the book out and asks for its next job from there.
        if (failed)
            Q_EMIT openFailed();
        else
            Q_EMIT opened({std::move(result.sizes), result.drawnPage, result.size, std::move(result.image)});
        return;
    }
    // The job counts as running until its result is in place, so nothing it causes starts another one early.
    if (job.generation == m_generation) {
        if (job.kind == Job::Kind::Render) {
            // Stopped because it was no longer wanted: the page is asked for again when it is.
            if (!result.cancelled)
                Q_EMIT pageRendered(job.page, job.size, result.image);
        } else if (job.kind == Job::Kind::Measure) {
            Q_EMIT sizesRead(result.sizes);
        } else if (job.owner && m_cancelledBefore.value(job.owner.data()) < job.cancelMark && result.then) {
            result.then();
        }
    }
    // A slot may have opened another document, whose job is under way now.
    if (m_job && m_job->serial == job.serial)
        m_job.reset();
    startNext();
}

} // namespace lorevane
