// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// lorevane-library-sim: the library's web application and JSON API on 127.0.0.1, with generated sample books
// and fault switches, for the tests, the benchmarks and the demo. The first line on stdout is the base
// address, the second the control secret.
#include "sample_library.h"
#include "sim_server.h"
#include "sim_state.h"
#include "sim_token.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QUrlQuery>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// "16M", "1G", "512K" or plain bytes.
bool parseSize(const QString& text, std::uint64_t& out)
{
    // Trimming and upper-casing first lets " 16m " read like "16M". A single suffix letter is
    // understood, so "16MB" keeps unit 1 and then fails as a number.
    QString t = text.trimmed().toUpper();
    std::uint64_t unit = 1;
    if (t.endsWith(u'K'))
        unit = 1024;
    else if (t.endsWith(u'M'))
        unit = 1024 * 1024;
    else if (t.endsWith(u'G'))
        unit = 1024ULL * 1024 * 1024;
    // The suffix goes only when one was found. A lone "K" leaves an empty text, which fails the
    // conversion below instead of counting as zero.
    if (unit != 1)
        t.chop(1);
    bool ok = false;
    const qulonglong n = t.toULongLong(&ok);
    if (!ok)
        return false;
    // Written only after a successful conversion, so a refused text leaves the caller's value as
    // it was. "16M" gives 16 * 1048576 = 16777216.
    out = n * unit;
    return true;
}

// It travels in a header, a query and a cookie, so it keeps to characters that need no escaping in any.
bool isUsableSecret(const QString& secret)
{
    // The bounds are inclusive, and the lower one also turns away an empty secret.
    if (secret.size() < 16 || secret.size() > 128)
        return false;
    // The ranges are spelled out because QChar's own letter and digit tests would also accept
    // characters outside ASCII, such as "Ä".
    return std::all_of(secret.begin(), secret.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'-' || c == u'_' || c == u'.' || c == u'~';
    });
}

// Returns 2 so that main can report and leave in one statement. Status 2 marks an option value
// main rejected; failing to generate the books or to listen gives 1.
int fail(const QString& message)
{
    std::fprintf(stderr, "lorevane-library-sim: %s\n", qPrintable(message));
    return 2;
}

} // namespace

// Order matters throughout: the options are checked, the books generated and the faults and due
// dates applied before the port is bound, so the address and secret are printed only for a
// configured server that has its port.
int main(int argc, char** argv)
{
    // Termination signals are taken by the main thread with sigwait; every thread started later inherits the
    // mask, so no worker is interrupted and stopping is an ordinary call instead of work in a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    // SIGUSR1 belongs to the set because the server thread sends it to wake the sigwait at the end
    // of main.
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1})
        sigaddset(&stopSignals, s);
    // This has to come before QGuiApplication, which may start threads of its own. A thread
    // without the mask could take a stop signal with its default action and end the process on the
    // spot.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // With SIGPIPE ignored, writing to a connection the client has closed returns an error instead
    // of killing the process.
    std::signal(SIGPIPE, SIG_IGN);

    // Qt picks its platform plugin while the application object is constructed, so the variable
    // must be set before that. The offscreen plugin needs no display, and a value already in the
    // environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("lorevane-library-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The school library's web application and API on 127.0.0.1, "
                       "for tests and the demo. See tools/library-sim/README.md."));
    parser.addHelpOption();
    const QCommandLineOption portOpt(QStringLiteral("port"),
                                     QStringLiteral("Port on 127.0.0.1; 0 picks a free one."),
                                     QStringLiteral("N"), QStringLiteral("18765"));
    const QCommandLineOption parentOpt(
        QStringLiteral("exit-with-parent"),
        QStringLiteral("Exit when stdin reaches end of file or the parent dies."));
    const QCommandLineOption booksOpt(QStringLiteral("books"),
                                      QStringLiteral("Add the reader \"bench\" with N borrowed books."),
                                      QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption bytesOpt(
        QStringLiteral("book-bytes"),
        QStringLiteral("Grow each bench book to about B bytes (suffix K, M or G)."), QStringLiteral("B"),
        QStringLiteral("0"));
    const QCommandLineOption faultOpt(QStringLiteral("fault"),
                                      QStringLiteral("A fault as the control endpoint takes it, e.g. "
                                                     "'route=borrow-list&kind=status&status=401&count=1'. "
                                                     "Repeatable."),
                                      QStringLiteral("QUERY"));
    const QCommandLineOption dueOpt(QStringLiteral("due"),
                                    QStringLiteral("Move a loan's end as the control endpoint does, e.g. "
                                                   "'reader=12345&code=EB0001&in=minute'. Repeatable."),
                                    QStringLiteral("QUERY"));
    const QCommandLineOption outageOpt(QStringLiteral("outage"),
                                       QStringLiteral("Start in outage mode (all 503)."));
    const QCommandLineOption swOpt(
        QStringLiteral("sw-navigations"),
        QStringLiteral("Start with the web application's service worker answering its own navigations."));
    const QCommandLineOption ttlOpt(QStringLiteral("read-token-ttl"),
                                    QStringLiteral("Lifetime of read tokens in seconds."),
                                    QStringLiteral("S"), QStringLiteral("600"));
    const QCommandLineOption verboseOpt(
        QStringLiteral("verbose"), QStringLiteral("Write one line per request to stderr (secrets masked)."));
    const QCommandLineOption secretOpt(
        QStringLiteral("control-secret"),
        QStringLiteral("The secret the control endpoints ask for (16 to 128 of A-Z a-z 0-9 - _ . ~); "
                       "random when not given."),
        QStringLiteral("S"));
    parser.addOptions({portOpt, parentOpt, booksOpt, bytesOpt, faultOpt, dueOpt, outageOpt, swOpt, ttlOpt,
                       verboseOpt, secretOpt});
    // On --help or an unknown option process() ends the program itself, so the code below sees
    // only well-formed command lines.
    parser.process(app);

    bool ok = false;
    const int port = parser.value(portOpt).toInt(&ok);
    // toInt returns 0 for text that is no number, and 0 is a valid port here, so only ok tells the
    // two apart. The flag is reused by later conversions and must be tested before the next one.
    if (!ok || port < 0 || port > 65535)
        return fail(QStringLiteral("--port needs a number from 0 to 65535"));
    sim::LibraryOptions options;
    options.benchBooks = parser.value(booksOpt).toInt(&ok);
    if (!ok || options.benchBooks < 0 || options.benchBooks > 9999)
        return fail(QStringLiteral("--books needs a number from 0 to 9999"));
    if (!parseSize(parser.value(bytesOpt), options.benchBookBytes))
        return fail(QStringLiteral("--book-bytes needs a size such as 1048576, 16M or 1G"));
    const int ttl = parser.value(ttlOpt).toInt(&ok);
    if (!ok || ttl < 1)
        return fail(QStringLiteral("--read-token-ttl needs a positive number of seconds"));

    std::string controlSecret = sim::token::randomHex(16);
    if (parser.isSet(secretOpt)) {
        // An unsuitable secret ends the run rather than silently leaving the random one in force,
        // which the caller would not expect.
        if (!isUsableSecret(parser.value(secretOpt)))
            return fail(QStringLiteral("--control-secret needs 16 to 128 of A-Z a-z 0-9 - _ . ~"));
        controlSecret = parser.value(secretOpt).toStdString();
    }

    if (parser.isSet(parentOpt)) {
        // The kernel signals only a death that happens after prctl. Comparing the parent's id from
        // before and after the call catches a parent that died in between, because the process
        // then has a new parent. The SIGTERM itself is blocked and waits for sigwait.
        const pid_t parent = getppid();
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            return 0; // the parent is already gone
    }

    // Declared outside the try block because the state and the server below both need it.
    sim::SampleLibrary library;
    try {
        library = sim::SampleLibrary::generate(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lorevane-library-sim: cannot generate the sample library: %s\n", e.what());
        return 1;
    }
    sim::SimState state(library, std::chrono::seconds(ttl));
    // Faults are set up before the server exists, so they can already affect the first request.
    // Each --fault becomes one call, in the order given on the command line.
    for (const QString& faultQuery : parser.values(faultOpt)) {
        std::map<std::string, std::string> values;
        // Names and values are decoded after the query is split, so "%26" in a value becomes "&"
        // without starting a new pair. When a name is repeated, its last value stays in the map.
        for (const auto& [name, value] : QUrlQuery(faultQuery).queryItems(QUrl::FullyDecoded))
            values[name.toStdString()] = value.toStdString();
        // An empty string means success; any other text is the reason shown to the user.
        const std::string error = state.configureFault(values);
        if (!error.empty())
            return fail(QStringLiteral("--fault %1: %2").arg(faultQuery, QString::fromStdString(error)));
    }
    // Due dates follow the same pattern as faults: one call per option, and the first refused one
    // ends the run with status 2.
    for (const QString& dueQuery : parser.values(dueOpt)) {
        std::map<std::string, std::string> values;
        for (const auto& [name, value] : QUrlQuery(dueQuery).queryItems(QUrl::FullyDecoded))
            values[name.toStdString()] = value.toStdString();
        const std::string error = state.configureDue(values);
        if (!error.empty())
            return fail(QStringLiteral("--due %1: %2").arg(dueQuery, QString::fromStdString(error)));
    }
    state.setOutage(parser.isSet(outageOpt));
    state.setServiceWorkerNavigations(parser.isSet(swOpt));

    sim::SimServer server(library, state, parser.isSet(verboseOpt), controlSecret);
    // Binding on the main thread, before the server thread starts, lets a port that is already
    // taken end the program with status 1.
    if (server.bind(port) < 0) {
        std::fprintf(stderr, "lorevane-library-sim: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    // Both lines in one write: whoever sees the address also finds the secret.
    std::printf("%s\ncontrol secret: %s\n", server.origin().c_str(), controlSecret.c_str());
    // Stdout is fully buffered when it is a pipe, so without the flush a parent waiting for the
    // address would get nothing while the server runs.
    std::fflush(stdout);

    std::atomic<bool> listenEnded{false};
    std::thread serverThread([&] {
        server.listen();
        // Set before the signal is sent. If listening fails at once, the server may never be seen
        // running, and this flag is what ends the main thread's polling loop.
        listenEnded = true;
        // This is also sent after an ordinary stop(). By then sigwait has returned, and the
        // blocked signal just stays pending until the process exits.
        kill(getpid(), SIGUSR1); // wakes the main thread if listening ended on its own
    });
    if (parser.isSet(parentOpt)) {
        // The parent holds our stdin open; when it closes it, or dies, we go too.
        std::thread([] {
            // What arrives on stdin is thrown away; only its end matters.
            char buf[256];
            while (true) {
                const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
                // A read interrupted by a signal is tried again, while any other error counts as
                // the end of the input.
                if (n == 0 || (n < 0 && errno != EINTR))
                    break;
            }
            // Takes the same way out as an outside SIGTERM. The thread is detached because its
            // read can block for as long as the parent lives, and joining it would hold up a stop
            // that came from elsewhere.
            kill(getpid(), SIGTERM);
        }).detach();
    }

    // stop() before the server runs would be lost; signals stay pending meanwhile.
    while (!server.isRunning() && !listenEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int signal = 0;
    // Returns at once if a signal became pending earlier, for instance during generation.
    sigwait(&stopSignals, &signal);
    server.stop();
    // The thread uses server and listenEnded, which are locals of main, so it must finish before
    // they are destroyed.
    serverThread.join();
    // SIGUSR1 means that listening ended without a request to stop, which counts as a failure; the
    // other three signals are a normal end.
    return signal == SIGUSR1 ? 1 : 0;
}
