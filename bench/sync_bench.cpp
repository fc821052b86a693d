// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sync_bench.h"

#include "bench_support.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/services/book_download_manager.h"
#include "platform/fixed_app_directories.h"
#include "platform/keychain_secure_store.h"
#include "platform/settings_preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace lorevane::bench {

namespace {

// What the client's log tells: every request it sends starts with "--> ", every hop it follows with
// "redirect: "; a failing book or run writes a "DEBUG__Error" line. Nothing else is printed.
int g_requests = 0;
int g_errors = 0;

// Sorts by category first: lines of lorevane.api can only count as requests, and error lines are
// looked for in the other categories only. A request that follows one redirect counts as two, once
// for "--> " and once for "redirect: ".
void countingHandler(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    const QLatin1String category(context.category ? context.category : "");
    if (category == QLatin1String("lorevane.api")) {
        if (text.startsWith(QLatin1String("--> ")) || text.startsWith(QLatin1String("redirect: ")))
            ++g_requests;
    } else if (text.startsWith(QLatin1String("DEBUG__Error"))) {
        ++g_errors;
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
}

// The longest gap between two turns of a 1 ms timer: how long the UI thread could not have painted.
class StallMeter : public QObject {
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            // Beats at 1, 2 and 42 ms give a gap of 40 ms that ended at 42 ms. The strict
            // comparison keeps the earliest of equal gaps.
            if (now - m_last > m_maxGapNs) {
                m_maxGapNs = now - m_last;
                m_maxGapEndNs = now;
            }
            m_last = now;
        });
    }
    // Resets the time base but not the maxima, so one object measures one run. With m_last at 0
    // the first gap runs from this call.
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double maxStallMs() const { return double(m_maxGapNs) / 1e6; }
    double maxStallEndS() const { return double(m_maxGapEndNs) / 1e9; } // when it ended, from start()

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_maxGapNs = 0;
    qint64 m_maxGapEndNs = 0;
};

struct Run {
    QString origin;
    QString token;
    QString store;
    QString prefs;
    QString service;
    http::ClientOptions client;
};

// Run is taken by value so that it lives in the coroutine frame across each co_await. status is a
// reference and must outlive the coroutine; it is written only at the end, so an exception leaves
// it as it was.
QCoro::Task<> sync(Run run, int& status)
{
    KeychainSecureStore secureStore(run.service);
    co_await secureStore.write(QStringLiteral("auth_token"), run.token);
    SettingsPreferences preferences(run.prefs);
    FixedAppDirectories directories(run.store);
    const Config config(run.origin, run.origin + QStringLiteral("/web/public/reader/"),
                        QStringLiteral("localhost"));
    BookDownloadManager manager(config, secureStore, preferences, directories,
                                std::make_shared<BookStoreCoordinator>(), run.client);

    // Counting covers the download alone: the handler goes in after the token is stored and the
    // manager built, and Qt's default one is put back before the book list is read.
    qInstallMessageHandler(countingHandler);
    StallMeter meter;
    QElapsedTimer wall;
    meter.start();
    wall.start();
    co_await manager.startInitialDownload();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    qInstallMessageHandler(nullptr);

    report(QStringLiteral("requests"), QString::number(g_requests));
    report(QStringLiteral("wall s"), seconds, 3);
    report(QStringLiteral("peak RSS MiB"), peakRssMiB());
    // Read before the co_await below, because the meter's timer goes on beating while the list is
    // awaited.
    report(QStringLiteral("max UI stall ms"), meter.maxStallMs(), 1);
    report(QStringLiteral("max UI stall ended at s"), meter.maxStallEndS(), 3);
    report(QStringLiteral("books listed"), QString::number((co_await manager.getDownloadedBooks()).size()));
    report(QStringLiteral("errors logged"), QString::number(g_errors));
    status = g_errors == 0 ? 0 : 1;
}

} // namespace

// A bad deadline or store directory throws to the caller before the event loop starts; a failure
// of the run itself comes back as status 1.
int runSync(const QStringList& words)
{
    const Arguments args(words);
    Run run;
    run.origin = args.required(QStringLiteral("--origin"));
    run.token = args.required(QStringLiteral("--token"));
    run.store = QDir(args.required(QStringLiteral("--store"))).absolutePath();
    run.prefs =
        args.value(QStringLiteral("--prefs")).value_or(run.store + QStringLiteral("/preferences.ini"));
    run.service = args.value(QStringLiteral("--keyring-service")).value_or(QStringLiteral("lorevane-bench"));
    // Shorter overall deadlines per request (lists, tokens and covers; books), for runs against a library that
    // drip-feeds its answers or sends a book that never ends.
    const auto milliseconds = [&args](const QString& option) -> std::optional<std::chrono::milliseconds> {
        const auto value = args.value(option);
        if (!value)
            return std::nullopt;
        bool ok = false;
        const int ms = value->toInt(&ok);
        // toInt clears ok for "abc" and for 3000000000, which overflows int; "0" and "-5" parse
        // but fail the range test.
        if (!ok || ms <= 0)
            throw std::invalid_argument(option.toStdString() + " must be a positive number of milliseconds");
        return std::chrono::milliseconds(ms);
    };
    if (const auto deadline = milliseconds(QStringLiteral("--deadline-ms")))
        run.client.deadline = *deadline;
    if (const auto deadline = milliseconds(QStringLiteral("--stream-deadline-ms")))
        run.client.streamDeadline = *deadline;
    if (!QDir().mkpath(run.store))
        throw std::invalid_argument("cannot create the --store directory");
    // Debug lines are how requests are counted: make sure none is filtered out.
    QLoggingCategory::setFilterRules(QStringLiteral("lorevane.*.debug=true"));

    int status = 1;
    // Takes its data as parameters, not captures: the closure is a temporary gone at the end of
    // this statement, while parameters live in the coroutine frame.
    [](Run run, int& status) -> QCoro::Task<> {
        try {
            co_await sync(std::move(run), status);
        } catch (...) {
            // Nothing awaits this task, so an exception has to end here; that way exit() below
            // still runs and exec() returns.
            std::fprintf(stderr, "error: %s\n", qPrintable(describeError(std::current_exception())));
            status = 1;
        }
        QCoreApplication::exit(status);
    }(std::move(run), status);
    // Blocks until exit() is called, which keeps the local status alive for the coroutine that
    // refers to it.
    QCoreApplication::exec();
    return status;
}

} // namespace lorevane::bench
