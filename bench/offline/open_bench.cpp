// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// lorevane-open-bench: opening one encrypted book the way the viewer does, to its first rendered page. Also
// reached as `lorevane-bench open`, which hands over to this program.
//   lorevane-open-bench --in ENC --key B64 --iv B64 [--runs N] [--mode device|memory] [--start-page N]
//                       [--search TEXT] [--index PATH]
// Per run: the book opened as the viewer opens it (mode device, the default: store::BookFileDevice, checked and
// indexed on a worker thread; mode memory: the whole file decrypted into a QBuffer on a worker thread, as the
// viewer did before), opened by the reader's engine from that device through the reader view (1280×800), as the viewer
// does, until page 1 is rendered and painted. Prints "name: value" lines: "PDF MiB", then for each run "run N open
// ms" (until the PDF engine may start), "run N first page ms" (open, load, render and paint together), "run N max
// UI stall ms" (the longest gap between turns of the UI thread over that time), "run N max UI stall while
// scrolling ms" (the scroll bar dragged from the first page to the last in steps of 16 ms, as a hand would) and
// "run N max UI stall while scrolling back ms" (the same drag back to the first page), each with "max UI work"
// beside it (the UI thread's own CPU time in its longest turn), "run N layout exact ms" (when every page's real
// size was in the layout, to the drag's 16 ms steps); then "first page ms" (the median of the runs), "pages" and
// "peak RSS MiB" (the whole process, all runs).
// --start-page N opens at page N (1-based) as a book read before does; "first page ms" is then that page's.
// --search TEXT searches the book right after the first page shows, as the viewer's find bar does: "run N first
// match ms" (from the search's start to its first match painted), "run N search all ms", "run N matches" and
// "run N max UI stall while searching ms" (with its "max UI work").
// --index PATH opens the book with its index kept at PATH, as the viewer does (taken when it is this file's, else
// made by the pass and kept there); "run N kept index" says whether it was taken.
// --app-start starts the way the program does before a book can be asked for: the reader's engine warmed up on
// its thread (startReaderEngine), a 1280×800 window shown and painted, in which the view then opens the book;
// without it the engine starts cold when the first book is asked for, and the view is a window of its own. Either
// way "start-up ms" (from main to the first book asked for) and, per run, "run N asked at epoch ms" and "run N
// first page at epoch ms" (wall clock, so that a script can count from the process's own start) are printed.
// --engine-ready (with --app-start) asks for the book only once the warm-up has ended, as it has when the
// program's own start (its web engine, the home page) takes longer than the warm-up; "engine ready ms" (from
// main) says when that was.
#include "app/reader/open_book.h"
#include "app/reader/pdf_reader_view.h"
#include "app/reader/pdf_search.h"
#include "core/allocator_tuning.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/store/book_file_device.h"
#include "core/store/book_file_reader.h"
#include "reader_engine/poppler_engine.h"
#include "ui_stall_meter.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace lorevane;

namespace {

struct Options {
    QString in, key, iv;
    int runs = 3;
    QString mode = QStringLiteral("device");
    int startPage = 1;
    QString search;
    QString index;
    bool appStart = false;
    bool engineReady = false;
};

std::optional<Options> parse(const QStringList& args)
{
    Options options;
    QStringList rest = args;
    options.appStart = rest.removeAll(QStringLiteral("--app-start")) > 0;
    options.engineReady = rest.removeAll(QStringLiteral("--engine-ready")) > 0;
    for (int i = 0; i + 1 < rest.size(); i += 2) {
        const QString& name = rest[i];
        const QString& value = rest[i + 1];
        if (name == QLatin1String("--in"))
            options.in = value;
        else if (name == QLatin1String("--key"))
            options.key = value;
        else if (name == QLatin1String("--iv"))
            options.iv = value;
        else if (name == QLatin1String("--runs"))
            options.runs = value.toInt();
        else if (name == QLatin1String("--mode"))
            options.mode = value;
        else if (name == QLatin1String("--start-page"))
            options.startPage = value.toInt();
        else if (name == QLatin1String("--search"))
            options.search = value;
        else if (name == QLatin1String("--index"))
            options.index = value;
        else
            return std::nullopt;
    }
    if (rest.size() % 2 != 0 || options.in.isEmpty() || options.key.isEmpty() || options.iv.isEmpty() ||
        options.runs < 1 || options.startPage < 1 ||
        (options.mode != QLatin1String("device") && options.mode != QLatin1String("memory")))
        return std::nullopt;
    return options;
}

double peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double epochMs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void report(const QString& name, double value)
{
    std::printf("%s: %.1f\n", qPrintable(name), value);
    std::fflush(stdout);
}

// Drags the scroll bar's handle from the top to the bottom in steps, letting the event loop run between them.
// Notes when (on timer) the view first has every page's real size.
QCoro::Task<> dragToTheEnd(PdfReaderView* view, const QElapsedTimer* timer, double* exactMs)
{
    constexpr int kSteps = 200;
    QScrollBar* bar = view->verticalScrollBar();
    bar->setSliderDown(true);
    for (int step = 1; step <= kSteps; ++step) {
        bar->setSliderPosition(int(qint64(bar->maximum()) * step / kSteps));
        co_await QCoro::sleepFor(std::chrono::milliseconds(16));
        if (*exactMs < 0 && view->isLayoutExact())
            *exactMs = double(timer->nsecsElapsed()) / 1e6;
    }
    bar->setSliderDown(false);
}

// The same drag from the bottom back to the top.
QCoro::Task<> dragToTheTop(QScrollBar* bar)
{
    constexpr int kSteps = 200;
    bar->setSliderDown(true);
    for (int step = kSteps - 1; step >= 0; --step) {
        bar->setSliderPosition(int(qint64(bar->maximum()) * step / kSteps));
        co_await QCoro::sleepFor(std::chrono::milliseconds(16));
    }
    bar->setSliderDown(false);
}

QCoro::Task<int> runAll(Options options, const QElapsedTimer* sinceMain)
{
    // What the program does before a reader can ask for a book, or nothing of it for the cold figure.
    std::unique_ptr<QWidget> window;
    std::shared_ptr<ReaderEngine> engine;
    if (options.appStart) {
        engine = startReaderEngine();
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        window->show();
        window->repaint();
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (options.engineReady) {
            while (engine->threads().activeThreadCount() > 0)
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            report(QStringLiteral("engine ready ms"), double(sinceMain->nsecsElapsed()) / 1e6);
        }
    }
    if (!engine)
        engine = std::make_shared<PopplerEngine>();
    report(QStringLiteral("start-up ms"), double(sinceMain->nsecsElapsed()) / 1e6);
    bench::UiStallMeter meter;
    std::vector<double> firstPages;
    int pages = 0;
    for (int run = 1; run <= options.runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const double askedAt = epochMs();
        meter.start();
        std::shared_ptr<QIODevice> pdf;
        if (options.mode == QLatin1String("device")) {
            QCoro::Task<std::unique_ptr<store::BookFileDevice>> opening = store::BookFileDevice::openFile(
                options.in, store::BookKeys::fromBase64(options.key, options.iv), options.index);
            std::unique_ptr<store::BookFileDevice> device = co_await std::move(opening);
            std::printf("run %d kept index: %s\n", run, device->indexWasKept() ? "yes" : "no");
            pdf = std::move(device);
        } else {
            QCoro::Task<QByteArray> decrypting = store::decryptBookFile(options.in, options.key, options.iv);
            auto buffer = std::make_unique<QBuffer>();
            buffer->setData(co_await std::move(decrypting));
            buffer->open(QIODevice::ReadOnly);
            pdf = std::move(buffer);
        }
        const double openMs = double(timer.nsecsElapsed()) / 1e6;
        if (run == 1)
            report(QStringLiteral("PDF MiB"), double(pdf->size()) / (1024.0 * 1024.0));

        // Inside the program's window, as the viewer is, where it has one; else a window of its own.
        OpenBook reading(engine);
        PdfReaderView view(&reading, window.get());
        view.resize(1280, 800);
        const int startPage = options.startPage - 1;
        bool shown = false;
        QObject::connect(&view, &PdfReaderView::pageRendered, &view,
                         [&](int page) { shown = shown || page == startPage; });
        view.openDocument(pdf, startPage);
        view.show();
        while (!shown)
            co_await qCoro(&view, &PdfReaderView::pageRendered);
        const int page = view.currentPage();
        view.viewport()->repaint();
        const double firstPageMs = double(timer.nsecsElapsed()) / 1e6;
        const double shownAt = epochMs();
        meter.stop();
        const double openStallMs = meter.maxStallMs();
        const double openWorkMs = meter.maxWorkMs();
        if (!view.document() || page != std::min(startPage, view.document()->pageCount() - 1)) {
            std::fprintf(stderr, "error: the book did not open\n");
            co_return 1;
        }
        report(QStringLiteral("run %1 open ms").arg(run), openMs);
        report(QStringLiteral("run %1 first page ms").arg(run), firstPageMs);
        report(QStringLiteral("run %1 asked at epoch ms").arg(run), askedAt);
        report(QStringLiteral("run %1 first page at epoch ms").arg(run), shownAt);
        report(QStringLiteral("run %1 max UI stall ms").arg(run), openStallMs);
        report(QStringLiteral("run %1 max UI work ms").arg(run), openWorkMs);
        if (!options.search.isEmpty()) {
            PdfSearch& search = *reading.search();
            QElapsedTimer searchTimer;
            meter.start();
            searchTimer.start();
            search.setQuery(options.search);
            double firstMatchMs = -1;
            while (!search.isFinished()) {
                co_await qCoro(&search, &PdfSearch::matchesChanged);
                if (firstMatchMs < 0 && search.currentIndex() >= 0) {
                    view.viewport()->repaint();
                    firstMatchMs = double(searchTimer.nsecsElapsed()) / 1e6;
                }
            }
            const double allMs = double(searchTimer.nsecsElapsed()) / 1e6;
            meter.stop();
            report(QStringLiteral("run %1 first match ms").arg(run), firstMatchMs);
            report(QStringLiteral("run %1 search all ms").arg(run), allMs);
            std::printf("run %d matches: %lld\n", run, qlonglong(search.matches().size()));
            report(QStringLiteral("run %1 max UI stall while searching ms").arg(run), meter.maxStallMs());
            report(QStringLiteral("run %1 max UI work while searching ms").arg(run), meter.maxWorkMs());
        }
        meter.start();
        double exactMs = view.isLayoutExact() ? firstPageMs : -1;
        co_await dragToTheEnd(&view, &timer, &exactMs);
        meter.stop();
        report(QStringLiteral("run %1 max UI stall while scrolling ms").arg(run), meter.maxStallMs());
        report(QStringLiteral("run %1 max UI work while scrolling ms").arg(run), meter.maxWorkMs());
        meter.start();
        co_await dragToTheTop(view.verticalScrollBar());
        meter.stop();
        report(QStringLiteral("run %1 max UI stall while scrolling back ms").arg(run), meter.maxStallMs());
        report(QStringLiteral("run %1 max UI work while scrolling back ms").arg(run), meter.maxWorkMs());
        while (exactMs < 0) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(16));
            if (view.isLayoutExact())
                exactMs = double(timer.nsecsElapsed()) / 1e6;
        }
        report(QStringLiteral("run %1 layout exact ms").arg(run), exactMs);
        firstPages.push_back(firstPageMs);
        pages = view.document()->pageCount();
        view.setDocument(nullptr);
    }
    std::sort(firstPages.begin(), firstPages.end());
    report(QStringLiteral("first page ms"), firstPages[firstPages.size() / 2]);
    std::printf("pages: %d\n", pages);
    report(QStringLiteral("peak RSS MiB"), peakRssMiB());
    co_return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    tuneAllocatorForBooks(); // as the viewer's program does
    QApplication app(argc, argv);
    // Each run's view is a window of its own; closing it must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    const std::optional<Options> options = parse(QApplication::arguments().mid(1));
    if (!options) {
        std::fprintf(
            stderr,
            "usage: lorevane-open-bench --in ENC --key B64 --iv B64 [--runs N] [--mode device|memory] "
            "[--start-page N] [--search TEXT] [--index PATH] [--app-start [--engine-ready]]\n");
        return 2;
    }
    int status = 1;
    // A book that never shows its first page is a failure, not a hang: 120 s a run, which a whole-book search on
    // a loaded machine also needs.
    const int limitS = 120 * options->runs;
    QTimer::singleShot(limitS * 1000, &app, [limitS] {
        std::fprintf(stderr, "error: the runs did not end within %d s\n", limitS);
        QCoreApplication::exit(1);
    });
    QTimer::singleShot(0, &app, [&] {
        startDetached([](Options o, int* out, const QElapsedTimer* since) -> QCoro::Task<> {
            try {
                *out = co_await runAll(std::move(o), since);
            } catch (...) {
                std::fprintf(stderr, "error: %s\n", qPrintable(describeError(std::current_exception())));
                *out = 1;
            }
            QCoreApplication::exit(*out);
        }(*options, &status, &sinceMain));
    });
    QApplication::exec();
    return status;
}
