// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "host/host_program.h"

#include "core/allocator_tuning.h"
#include "core/build_config.h"
#include "core/logging.h"
#include "host/application_bus.h"
#include "host/deep_link_provider.h"
#include "host/launch_arguments.h"
#include "host/main_window.h"
#include "host/pinned_strings.h"
#include "host/process_hardening.h"
#include "host/setup_check.h"
#include "host/single_instance.h"
#include "host/termination_signals.h"
#include "reader_engine/poppler_engine.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QTimer>

#include <cstdio>

namespace lorevane {

namespace {

// A service start that nobody calls (the bus gives up on a call after 25 s) ends by itself.
constexpr int kServiceStartPatienceMs = 25000;

// Hands the message to whichever running client answers: over the bus when there is one (taking the name when
// nobody holds it), and over the runtime directory's socket, where every running client listens, whether or not
// it has a bus.
HandOver handOverOrClaim(const QDBusConnection& bus, ApplicationBusService& busService,
                         SingleInstance& instance, const QString& message,
                         ApplicationBusService::Claim& claim)
{
    claim = ApplicationBusService::Claim::Failed;
    if (bus.isConnected()) {
        // The owner may quit between our claim and our call; then the name is free to claim again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            claim = busService.claim();
            if (claim != ApplicationBusService::Claim::TakenByAnother)
                break;
            const HandOver handOver = handToBusOwner(bus, message);
            if (handOver != HandOver::NoRunningInstance)
                return handOver;
        }
        if (claim == ApplicationBusService::Claim::Owned) {
            // The name was free on this bus, but a client started without it (or on another bus) listens only on
            // the socket: that one is the running client.
            const HandOver overSocket = instance.handToRunningInstance(message);
            if (overSocket != HandOver::NoRunningInstance) {
                qCInfo(lcHost).noquote() << pinned::host::log::kReachedOverSocket;
            }
            return overSocket;
        }
    } else {
        qCInfo(lcHost).noquote() << QString(pinned::host::log::kNoSessionBus).arg(bus.lastError().message());
    }
    return instance.handToRunningInstance(message);
}

} // namespace

int runHostProgram(int argc, char* argv[], Config config, std::optional<SharedComputerPolicy> sharedComputer)
{
    // Before any secret is in memory.
    const bool hardened = keepSecretsOutOfCoreDumps();
    tuneAllocatorForBooks(); // before any thread starts
    // First of all: the link (and its token) leaves the process's visible command line.
    const QStringList arguments = takeLaunchArguments(argc, argv);
    // Then every line the process logs, Qt's and the web engine's included, passes the masking.
    logging::installMaskingHandler();

    if (arguments.contains(QLatin1String("--") + pinned::host::cli::kCheckSetupOption)) {
        // Also over ssh, with no display: a check shows no window.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication gui(argc, argv);
        QCoreApplication::setApplicationName(pinned::host::kApplicationName);
        return runSetupCheck(sharedComputer.value_or(SharedComputerPolicy::fromSystem()));
    }

    QApplication app(argc, argv);
    if (!hardened)
        qCWarning(lcHost).noquote() << pinned::host::log::kCoreDumpsOn;
    QApplication::setApplicationName(pinned::host::kApplicationName);
    QApplication::setApplicationVersion(QString::fromLatin1(build::kVersion));
    // The installed desktop entry is named after the application id.
    QApplication::setDesktopFileName(pinned::host::kDesktopFileName);
    // Closing the last window ends the application, without a confirmation of the host's own.
    QApplication::setQuitOnLastWindowClosed(true);

    QCommandLineParser parser;
    parser.setApplicationDescription(pinned::host::cli::kDescription);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption serviceOption(pinned::host::cli::kServiceOption,
                                           pinned::host::cli::kServiceOptionHelp);
    parser.addOption(serviceOption);
    parser.addOption(
        QCommandLineOption(pinned::host::cli::kCheckSetupOption, pinned::host::cli::kCheckSetupHelp));
    parser.addPositionalArgument(pinned::host::cli::kLinkArgument, pinned::host::cli::kLinkArgumentHelp,
                                 pinned::host::cli::kLinkArgumentSyntax);
    parser.process(app);
    const bool serviceStart = parser.isSet(serviceOption);
    const std::optional<QString> link =
        serviceStart ? std::nullopt : DeepLinkProvider::linkFromArguments(arguments.mid(1));

    QDBusConnection bus = QDBusConnection::sessionBus();
    ApplicationBusService busService(bus);
    SingleInstance instance;
    ApplicationBusService::Claim claim = ApplicationBusService::Claim::Failed;
    if (serviceStart) {
        // The bus starts this only to deliver a call to the name; without the name there is nothing to do.
        if (bus.isConnected())
            claim = busService.claim();
        if (claim == ApplicationBusService::Claim::TakenByAnother)
            return 0;
        if (claim != ApplicationBusService::Claim::Owned) {
            std::fputs(pinned::host::cli::kServiceNeedsBus, stderr);
            return 1;
        }
    } else {
        switch (handOverOrClaim(bus, busService, instance, link.value_or(QString()), claim)) {
        case HandOver::Acknowledged:
            std::fprintf(stderr, pinned::host::cli::kAlreadyRunning,
                         link ? pinned::host::cli::kLinkHandedOver
                              : pinned::host::cli::kWindowBroughtForward);
            return 0;
        case HandOver::Refused:
            std::fprintf(stderr, pinned::host::cli::kNoAnswer,
                         link ? pinned::host::cli::kLinkNotOpened : pinned::host::cli::kTryAgain);
            return 1;
        case HandOver::NoRunningInstance:
            break;
        }
    }
    // The socket serves launches that have no bus, whether or not this one has it.
    if (instance.listen() || claim == ApplicationBusService::Claim::Owned)
        qCDebug(lcHost).noquote() << pinned::host::log::kListening;

    // This process shows the window: the reader's engine starts on its own thread while the window and the web
    // engine do, and is ready by the time a book is asked for. The window's viewers all open books with it.
    MainWindow window(link, std::move(config), sharedComputer, startReaderEngine());
    // A stop request (the desktop session ending, Ctrl+C) ends the application as closing it does.
    TerminationSignals stopRequests;
    QObject::connect(&stopRequests, &TerminationSignals::received, &window, &MainWindow::endOnSignal);
    auto bringForward = [&window] {
        window.show();
        window.bringToFront();
    };
    QObject::connect(&instance, &SingleInstance::messageReceived, &window,
                     [&window, bringForward](const QString& message) {
                         bringForward();
                         if (!message.isEmpty())
                             window.deepLinks().deliver(message);
                     });
    QObject::connect(&busService, &ApplicationBusService::activated, &window, bringForward);
    QObject::connect(&busService, &ApplicationBusService::linkOpened, &window,
                     [&window](const QString& uri) { window.deepLinks().deliver(uri); });
    if (serviceStart) {
        QTimer::singleShot(kServiceStartPatienceMs, &window, [&window] {
            if (!window.isVisible())
                QApplication::quit();
        });
    } else {
        window.show();
    }
    return QApplication::exec();
}

} // namespace lorevane
