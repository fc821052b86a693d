// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "host/setup_check.h"

#include "app/reader/read_aloud.h"
#include "core/errors.h"
#include "platform/keychain_secure_store.h"
#include "platform/qt_speech_engine.h"

#include <QDBusConnection>
#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace lorevane {

namespace {

// Listing espeak-ng's voices takes seconds; a speech service that does not answer in this time is reported so.
constexpr int kSpeechPatienceMs = 30'000;
constexpr int kStorePatienceMs = 15'000;
// A name no one stores: reading it asks the credential store without touching what it keeps.
const QString kProbeKey = QStringLiteral("setup-check");

void printLine(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QString sharedComputerLine(const SharedComputerPolicy& policy)
{
    if (!policy.enabled)
        return QStringLiteral("Shared computer: off (readers stay signed in across restarts)");
    if (policy.idleMinutes == 0)
        return QStringLiteral("Shared computer: on; every reader is forgotten when their session ends");
    return QStringLiteral(
               "Shared computer: on; every reader is forgotten when their session ends, and after %1 "
               "minute(s) without input")
        .arg(policy.idleMinutes);
}

struct StoreProbe {
    KeychainSecureStore store;
    std::optional<QString> fault; // set once the store has answered: empty when it works
    QEventLoop* waiting = nullptr;
};

// Owns its state: a store that answers after the check gave up finds it still there.
QCoro::Task<> askStore(std::shared_ptr<StoreProbe> probe)
{
    try {
        co_await probe->store.read(kProbeKey);
        probe->fault = QString();
    } catch (const PlatformException& error) {
        probe->fault = error.message().isEmpty() ? error.code() : error.message();
    }
    if (probe->waiting)
        probe->waiting->quit();
}

// Empty when the store answers; otherwise why it does not.
QString credentialStoreFault()
{
    // The Secret Service is reached over the session bus; without one the store's calls would never answer.
    if (!QDBusConnection::sessionBus().isConnected())
        return QStringLiteral("no session bus");
    auto probe = std::make_shared<StoreProbe>();
    QEventLoop loop;
    probe->waiting = &loop;
    QTimer::singleShot(kStorePatienceMs, &loop, &QEventLoop::quit);
    askStore(probe);
    if (!probe->fault)
        loop.exec();
    probe->waiting = nullptr;
    // A locked keyring waits for its owner to type the password in a prompt that may never show.
    return probe->fault.value_or(
        QStringLiteral("no answer in %1 seconds; is the keyring locked?").arg(kStorePatienceMs / 1000));
}

QString readAloudLine()
{
    QtSpeechEngine engine;
    QEventLoop loop;
    QObject::connect(&engine, &SpeechEngine::availabilityChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(kSpeechPatienceMs, &loop, &QEventLoop::quit);
    engine.prepare(ReadAloud::languages());
    if (engine.availability() == SpeechEngine::Availability::Unknown)
        loop.exec();
    switch (engine.availability()) {
    case SpeechEngine::Availability::Available:
        return QStringLiteral("Read aloud: available, voice \"%1\" (%2)")
            .arg(engine.voiceName(), engine.voiceLocale().name());
    case SpeechEngine::Availability::Unknown:
        return QStringLiteral("Read aloud: the speech service did not answer in %1 seconds")
            .arg(kSpeechPatienceMs / 1000);
    case SpeechEngine::Availability::NoEngine:
    case SpeechEngine::Availability::NoVoice:
        break;
    }
    return QStringLiteral("Read aloud: not available (%1)").arg(engine.unavailableReason());
}

} // namespace

int runSetupCheck(const SharedComputerPolicy& sharedComputer)
{
    printLine(sharedComputerLine(sharedComputer));
    const QString storeFault = credentialStoreFault();
    printLine(
        storeFault.isEmpty()
            ? QStringLiteral("Credential store: available")
            : QStringLiteral("Credential store: not available (%1); readers cannot sign in or keep books")
                  .arg(storeFault));
    printLine(readAloudLine());
    return storeFault.isEmpty() ? 0 : 1;
}

} // namespace lorevane
