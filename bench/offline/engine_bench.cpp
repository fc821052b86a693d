// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// lorevane-engine-bench: the reader's engine behind its interface, on one encrypted book read through the
// decrypting device as the viewer reads it.
//   lorevane-engine-bench --in ENC --key B64 --iv B64 [--index PATH] --task TASK
//                         [--runs N] [--pages N] [--word TEXT] [--from N] [--budget-s S] [--times N]
//                         [--dump PATH] [--start warm|cold]
// Tasks (every page drawn at 96 dpi, the viewer's zoom 1 on a common screen):
//   first-page  per run: the device opened (with the index kept at --index), the document opened, page 1's size
//               read and page 1 drawn: "run N open ms" (device and document), "run N first page ms"; then
//               "first page ms" (the median).
//   drag        pages 1..N (--pages, default all) drawn in order, as a reader dragging through the book:
//               "drag pages", "drag mean ms", "drag median ms", "drag p95 ms", "drag max ms", "drag total ms".
//   search      the engine's text layer searched for --word: from page --from (1-based, default four fifths in)
//               onwards, wrapping, to the first match ("first match ms", "first match page"); then the whole
//               book from page 1 ("search all ms", "matches", "pages with matches", "text ms per page median").
//               With --budget-s the whole-book pass stops after that many seconds and says how far it got
//               ("searched pages", "search all ms (estimated)").
//   reopen      the book opened --times times (default 40) on the engine's threads, each time page 1 drawn and
//               the outline read, then closed: "RSS after opening 1 MiB", "peak RSS after opening 1 MiB",
//               "RSS after opening N MiB", "peak RSS MiB", "opening mean ms". With --start warm the engine is
//               first warmed up as the program does as it starts ("RSS after the warm-up MiB"); --start cold, the
//               default, opens the first book in an engine that has done nothing yet.
//   counts      the outline (the reader's limits) and every page's links: "outline entries", "outline ms",
//               "links", "internal links", "external links", "links ms"; with --dump, one line per outline
//               entry ("outline<TAB>depth<TAB>page<TAB>title") and per link ("link<TAB>page<TAB>target page" or
//               "link<TAB>page<TAB>url"), pages counted from 1, for comparison with other tools.
// Every run ends with "peak RSS MiB" (the whole process).
#include "core/allocator_tuning.h"
#include "core/errors.h"
#include "core/store/book_file_device.h"
#include "reader_engine/poppler_engine.h"
#include "reader_engine/reader_engine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <QThreadPool>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <vector>

using namespace lorevane;

namespace {

constexpr qreal kPixelsPerPoint = 96.0 / 72.0;

struct Options {
    QString in, key, iv, index, task, word, dump;
    int runs = 3;
    int pages = 0;
    int from = 0;
    int times = 40;
    double budgetS = 0;
    bool warmStart = false;
};

std::optional<Options> parse(const QStringList& args)
{
    Options o;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        const QString& name = args[i];
        const QString& value = args[i + 1];
        if (name == QLatin1String("--in"))
            o.in = value;
        else if (name == QLatin1String("--key"))
            o.key = value;
        else if (name == QLatin1String("--iv"))
            o.iv = value;
        else if (name == QLatin1String("--index"))
            o.index = value;
        else if (name == QLatin1String("--task"))
            o.task = value;
        else if (name == QLatin1String("--runs"))
            o.runs = value.toInt();
        else if (name == QLatin1String("--pages"))
            o.pages = value.toInt();
        else if (name == QLatin1String("--word"))
            o.word = value;
        else if (name == QLatin1String("--from"))
            o.from = value.toInt();
        else if (name == QLatin1String("--budget-s"))
            o.budgetS = value.toDouble();
        else if (name == QLatin1String("--times"))
            o.times = value.toInt();
        else if (name == QLatin1String("--dump"))
            o.dump = value;
        else if (name == QLatin1String("--start") &&
                 (value == QLatin1String("warm") || value == QLatin1String("cold")))
            o.warmStart = value == QLatin1String("warm");
        else
            return std::nullopt;
    }
    const QStringList tasks = {QStringLiteral("first-page"), QStringLiteral("drag"), QStringLiteral("search"),
                               QStringLiteral("reopen"), QStringLiteral("counts")};
    if (args.size() % 2 != 0 || o.in.isEmpty() || o.key.isEmpty() || o.iv.isEmpty() ||
        !tasks.contains(o.task) || o.runs < 1 || o.times < 1 ||
        (o.task == QLatin1String("search") && o.word.isEmpty()))
        return std::nullopt;
    return o;
}

double peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double currentRssMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / 1048576.0
                             : -1;
}

void report(const char* name, double value)
{
    std::printf("%s: %.1f\n", name, value);
    std::fflush(stdout);
}

void report(const QString& name, double value) { report(qPrintable(name), value); }

double msSince(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const auto at = std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5));
    return values[at];
}

struct Book {
    std::unique_ptr<store::BookFileDevice> device;
    std::unique_ptr<ReaderDocument> document;
};

Book openBook(const Options& o, ReaderEngine& engine)
{
    Book book;
    book.device = store::BookFileDevice::openFileBlocking(o.in, store::BookKeys::fromBase64(o.key, o.iv),
                                                          store::BookFileIndex::kStep, o.index);
    book.document = engine.open(book.device.get());
    if (!book.document)
        throw std::runtime_error("the engine could not open the book");
    return book;
}

// A page at 96 dpi, as large as the viewer draws it at zoom 1.
QImage renderPage(ReaderDocument& document, int page)
{
    const QSizeF points = document.pageSize(page);
    const QSize size(std::max(1, qRound(points.width() * kPixelsPerPoint)),
                     std::max(1, qRound(points.height() * kPixelsPerPoint)));
    return document.render({page, size, {}, true});
}

int firstPage(const Options& o, ReaderEngine& engine)
{
    std::vector<double> firsts;
    for (int run = 1; run <= o.runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        Book book = openBook(o, engine);
        const double openMs = msSince(timer);
        const QImage image = renderPage(*book.document, 0);
        const double firstMs = msSince(timer);
        if (image.isNull())
            throw std::runtime_error("page 1 was not drawn");
        report(QStringLiteral("run %1 open ms").arg(run), openMs);
        report(QStringLiteral("run %1 first page ms").arg(run), firstMs);
        firsts.push_back(firstMs);
        if (run == 1)
            std::printf("pages: %d\n", book.document->pageCount());
    }
    report("first page ms", percentile(firsts, 0.5));
    return 0;
}

int drag(const Options& o, ReaderEngine& engine)
{
    Book book = openBook(o, engine);
    const int pages =
        o.pages > 0 ? std::min(o.pages, book.document->pageCount()) : book.document->pageCount();
    std::vector<double> times;
    QElapsedTimer total;
    total.start();
    int blank = 0;
    for (int page = 0; page < pages; ++page) {
        QElapsedTimer timer;
        timer.start();
        if (renderPage(*book.document, page).isNull())
            ++blank;
        times.push_back(msSince(timer));
    }
    const double totalMs = msSince(total);
    std::printf("drag pages: %d\n", pages);
    std::printf("pages not drawn: %d\n", blank);
    report("drag mean ms", totalMs / std::max(1, pages));
    report("drag median ms", percentile(times, 0.5));
    report("drag p95 ms", percentile(times, 0.95));
    report("drag max ms", percentile(times, 1.0));
    report("drag total ms", totalMs);
    return 0;
}

int search(const Options& o, ReaderEngine& engine)
{
    Book book = openBook(o, engine);
    ReaderDocument& document = *book.document;
    const int pages = document.pageCount();
    const int from = std::clamp(o.from > 0 ? o.from - 1 : pages * 4 / 5, 0, pages - 1);
    QElapsedTimer timer;
    timer.start();
    int found = -1;
    for (int i = 0; i < pages && found < 0; ++i) {
        const int page = (from + i) % pages;
        if (!document.text(page).find(o.word).isEmpty())
            found = page;
    }
    std::printf("search from page: %d\n", from + 1);
    report("first match ms", msSince(timer));
    std::printf("first match page: %d\n", found + 1);

    std::vector<double> perPage;
    qint64 matches = 0;
    int pagesWithMatches = 0;
    int searched = 0;
    timer.restart();
    for (int page = 0; page < pages; ++page) {
        QElapsedTimer one;
        one.start();
        const qsizetype here = document.text(page).find(o.word).size();
        perPage.push_back(msSince(one));
        matches += here;
        pagesWithMatches += here > 0;
        ++searched;
        if (o.budgetS > 0 && msSince(timer) > o.budgetS * 1000)
            break;
    }
    const double allMs = msSince(timer);
    std::printf("searched pages: %d\n", searched);
    if (searched < pages) {
        report("search all ms (estimated)", allMs * pages / searched);
        std::printf("matches in the pages searched: %lld\n", qlonglong(matches));
    } else {
        report("search all ms", allMs);
        std::printf("matches: %lld\n", qlonglong(matches));
        std::printf("pages with matches: %d\n", pagesWithMatches);
    }
    report("text ms per page median", percentile(perPage, 0.5));
    return 0;
}

int reopen(const Options& o, ReaderEngine& engine)
{
    // With a warm start the books open in the engine that warmed up, on its threads.
    std::shared_ptr<ReaderEngine> started;
    if (o.warmStart) {
        // As the program starts; waiting for the pool ends its threads, which does not matter here.
        started = startReaderEngine();
        started->threads().waitForDone();
        report("RSS after the warm-up MiB", currentRssMiB());
    }
    ReaderEngine& opener = started ? *started : engine;
    QElapsedTimer total;
    total.start();
    for (int time = 1; time <= o.times; ++time) {
        // On the engine's threads, as the viewer's jobs run: the memory the warm-up touched is theirs.
        std::packaged_task<void()> opening([&] {
            Book book = openBook(o, opener);
            if (renderPage(*book.document, 0).isNull())
                throw std::runtime_error("page 1 was not drawn");
            const PdfOutline outline = book.document->outline();
            if (time == 1)
                std::printf("outline entries: %lld\n", qlonglong(outline.entries.size()));
        });
        std::future<void> opened = opening.get_future();
        opener.threads().start([&opening] { opening(); });
        opened.get();
        if (time == 1) {
            report("RSS after opening 1 MiB", currentRssMiB());
            report("peak RSS after opening 1 MiB", peakRssMiB());
        }
    }
    report(QStringLiteral("RSS after opening %1 MiB").arg(o.times), currentRssMiB());
    report("opening mean ms", msSince(total) / o.times);
    return 0;
}

int counts(const Options& o, ReaderEngine& engine)
{
    Book book = openBook(o, engine);
    ReaderDocument& document = *book.document;
    QFile dump(o.dump);
    QTextStream out(&dump);
    if (!o.dump.isEmpty() && !dump.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("the dump file cannot be written");
    QElapsedTimer timer;
    timer.start();
    const PdfOutline outline = document.outline();
    report("outline ms", msSince(timer));
    std::printf("outline entries: %lld\n", qlonglong(outline.entries.size()));
    if (!o.dump.isEmpty()) {
        for (const PdfOutlineEntry& entry : outline.entries) {
            int depth = 0;
            for (int p = entry.parent; p >= 0; p = outline.entries[p].parent)
                ++depth;
            out << "outline\t" << depth << '\t' << entry.page + 1 << '\t' << entry.title << '\n';
        }
    }
    qint64 internal = 0;
    qint64 external = 0;
    timer.restart();
    for (int page = 0; page < document.pageCount(); ++page) {
        for (const PdfLink& link : document.links(page)) {
            if (link.isInternal())
                ++internal;
            else
                ++external;
            if (!o.dump.isEmpty()) {
                out << "link\t" << page + 1 << '\t';
                if (link.isInternal())
                    out << link.page + 1 << '\n';
                else
                    out << link.url << '\n';
            }
        }
    }
    report("links ms", msSince(timer));
    std::printf("links: %lld\ninternal links: %lld\nexternal links: %lld\n", qlonglong(internal + external),
                qlonglong(internal), qlonglong(external));
    return 0;
}

int run(const Options& o)
{
    const std::unique_ptr<ReaderEngine> engine = std::make_unique<PopplerEngine>();
    std::printf("engine: %s\n", qPrintable(engine->name()));
    if (o.task == QLatin1String("first-page"))
        return firstPage(o, *engine);
    if (o.task == QLatin1String("drag"))
        return drag(o, *engine);
    if (o.task == QLatin1String("search"))
        return search(o, *engine);
    if (o.task == QLatin1String("reopen"))
        return reopen(o, *engine);
    return counts(o, *engine);
}

} // namespace

int main(int argc, char** argv)
{
    tuneAllocatorForBooks(); // as the viewer's program does
    QGuiApplication app(argc, argv);
    const std::optional<Options> options = parse(QGuiApplication::arguments().mid(1));
    if (!options) {
        std::fprintf(stderr, "usage: lorevane-engine-bench --in ENC --key B64 --iv B64 [--index PATH] "
                             "--task first-page|drag|search|reopen|counts [--runs N] [--pages N] "
                             "[--word TEXT] [--from N] [--budget-s S] [--times N] [--dump PATH]\n");
        return 2;
    }
    int status = 1;
    try {
        status = run(*options);
    } catch (...) {
        std::fprintf(stderr, "error: %s\n", qPrintable(describeError(std::current_exception())));
        return 1;
    }
    report("peak RSS MiB", peakRssMiB());
    return status;
}
