// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// lorevane-shelf-bench: the bookshelf with BOOKS recorded books (default 1000), each with a real JPEG cover.
// Prints "name: value" lines and, for each budget, whether it held:
//   grid_shown_ms       from the list read completing to the grid laid out and painted once (budget 150 ms)
//   scroll_max_stall_ms longest gap of the UI loop while scrolling top to bottom and back (budget 16 ms)
// Exit status 1 when a budget was missed. Usage: lorevane-shelf-bench [BOOKS] [--runs N]
#include "app/shelf/book_grid_view.h"
#include "app/shelf/shelf_page.h"
#include "app/ui/page_stack.h"
#include "core/async.h"
#include "core/services/book_sync.h"
#include "platform/fixed_app_directories.h"
#include "support/fake_book_sync.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace lorevane;

namespace {

// Covers of a typical size (300 x 450 JPEG), each a little different so no decoder shortcut applies.
void writeCovers(const QString& dir, int count)
{
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i) {
        QImage image(300, 450, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
        QPainter painter(&image);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
        painter.end();
        image.save(dir + QStringLiteral("/BOOK%1.jpg").arg(i), "JPEG", 85);
    }
}

// CPU time of the calling thread: unlike wall time, not inflated when other processes take the cores.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size())))];
}

// Runs the event loop until cond holds; false after timeoutMs.
bool runUntil(const std::function<bool()>& cond, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    int runs = 10;
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < args.size()) {
        runs = args[at + 1].toInt();
        args.remove(at, 2);
    }
    const int bookCount = args.isEmpty() ? 1000 : args.first().toInt();

    QTemporaryDir documents;
    // The store as the screens see it: the list and the covers answer a loop turn later, like the real manager.
    test::FakeLibrary library;
    QElapsedTimer clock;
    qint64 listReadDoneNs = 0;
    library.onListRead = [&] { listReadDoneNs = clock.nsecsElapsed(); };
    library.coversDir = documents.filePath(QStringLiteral("covers"));
    writeCovers(library.coversDir, bookCount);
    for (int i = 0; i < bookCount; ++i) {
        BorrowItem book;
        book.contentCode = QStringLiteral("BOOK%1").arg(i);
        book.title = QStringLiteral("Judul buku nomor %1 yang cukup panjang untuk dua baris").arg(i);
        book.author = QStringLiteral("Penulis %1").arg(i);
        library.books << book;
    }
    clock.start();
    FixedAppDirectories dirs(documents.path());

    AppContext context{Config(QStringLiteral("https://lib.example"),
                              QStringLiteral("https://alt.example/reader/"),
                              QStringLiteral("probe.example"))};
    context.directories = &dirs;
    context.makeBookSync = library.factory();

    QWidget window;
    window.resize(1280, 800);
    auto* stack = new PageStack(&window);
    stack->resize(window.size());
    window.show();

    // Time to show: from the read completing to the grid laid out and painted, per fresh page.
    QList<double> shown;
    for (int run = 0; run < runs; ++run) {
        auto* shelf = new ShelfPage(context);
        double ms = -1;
        QObject::connect(shelf, &ShelfPage::bodyChanged, shelf, [&](ShelfPage::Body body) {
            if (body != ShelfPage::Body::Grid || ms >= 0)
                return;
            shelf->grid()->viewport()->repaint();
            ms = double(clock.nsecsElapsed() - listReadDoneNs) / 1e6;
        });
        stack->push(shelf);
        if (!runUntil([&] { return ms >= 0; })) {
            std::fprintf(stderr, "error: the grid never showed\n");
            return 1;
        }
        shown << ms;
        if (run + 1 < runs)
            stack->pop();
        runUntil([] { return false; }, 50);
    }

    // Scrolling: wheel-sized steps every 16 ms to the bottom and back, while a 1 ms heartbeat measures how long
    // the UI loop was away between two of its beats.
    auto* shelf = qobject_cast<ShelfPage*>(stack->top());
    BookGridView* grid = shelf->grid();
    QScrollBar* bar = grid->verticalScrollBar();
    QList<double> gaps;
    QList<double> busy;
    double lastCpu = threadCpuMs();
    QElapsedTimer beat;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        gaps << double(beat.nsecsElapsed()) / 1e6;
        beat.restart();
        const double cpu = threadCpuMs();
        busy << cpu - lastCpu;
        lastCpu = cpu;
    });
    int direction = 1;
    int passes = 0;
    QTimer scroller;
    scroller.setInterval(16);
    QObject::connect(&scroller, &QTimer::timeout, [&] {
        bar->setValue(bar->value() + direction * 120);
        if (direction > 0 && bar->value() >= bar->maximum()) {
            direction = -1;
            ++passes;
        } else if (direction < 0 && bar->value() <= bar->minimum()) {
            direction = 1;
            ++passes;
        }
    });
    beat.start();
    heartbeat.start();
    scroller.start();
    runUntil([&] { return passes >= 2; }, 120000);
    scroller.stop();
    heartbeat.stop();

    const double shownMedian = percentile(shown, 0.5);
    const double shownMax = percentile(shown, 1.0);
    const double stallMax = percentile(gaps, 1.0);
    const double stallP99 = percentile(gaps, 0.99);
    const double busyMax = percentile(busy, 1.0);
    const double busyP99 = percentile(busy, 0.99);
    const bool shownOk = shownMax <= 150;
    const bool stallOk = stallMax <= 16;
    std::printf("books: %d\n", bookCount);
    std::printf("grid_shown_ms_median: %.2f\n", shownMedian);
    std::printf("grid_shown_ms_max: %.2f (budget 150: %s)\n", shownMax, shownOk ? "held" : "MISSED");
    std::printf("scroll_rows: %d px over %d passes\n", bar->maximum(), passes);
    std::printf("scroll_loop_gap_ms_p99: %.2f\n", stallP99);
    std::printf("scroll_max_stall_ms: %.2f (budget 16: %s)\n", stallMax, stallOk ? "held" : "MISSED");
    // The UI thread's own work between two beats: the stall the code causes, without the machine's load.
    std::printf("scroll_ui_work_ms_p99: %.2f\n", busyP99);
    std::printf("scroll_ui_work_ms_max: %.2f\n", busyMax);
    return shownOk && stallOk ? 0 : 1;
}
