// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/keychain_secure_store.h"

#include "core/errors.h"
#include "core/pinned_strings.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

namespace lorevane {

namespace {

QString errorCode(QKeychain::Error error)
{
    // Without a default, a value not listed also falls through to kOtherError.
    switch (error) {
    case QKeychain::NoError:
        return pinned::securestore::kNoError;
    case QKeychain::EntryNotFound:
        return pinned::securestore::kEntryNotFound;
    case QKeychain::CouldNotDeleteEntry:
        return pinned::securestore::kCouldNotDeleteEntry;
    case QKeychain::AccessDeniedByUser:
        return pinned::securestore::kAccessDeniedByUser;
    case QKeychain::AccessDenied:
        return pinned::securestore::kAccessDenied;
    case QKeychain::NoBackendAvailable:
        return pinned::securestore::kNoBackendAvailable;
    case QKeychain::NotImplemented:
        return pinned::securestore::kNotImplemented;
    case QKeychain::OtherError:
        break;
    }
    return pinned::securestore::kOtherError;
}

// Returns normally even when the job failed, so each caller must check job->error() afterwards.
// The job is borrowed: the caller's unique_ptr has to keep it alive until finished arrives.
template <typename Job>
QCoro::Task<> runJob(Job* job)
{
    // QtKeychain jobs delete themselves after finishing by default. That would leave callers
    // reading a dead job's error and then freeing it a second time.
    job->setAutoDelete(false);
    // Has to be set before start. With no usable backend the job then fails instead of storing the
    // secret unencrypted.
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

[[noreturn]] void fail(const QKeychain::Job& job)
{
    throw PlatformException(errorCode(job.error()), job.errorString());
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString serviceName)
    : m_service(std::move(serviceName))
{
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    job->setKey(key);
    co_await runJob(job.get());
    // Tested before the general error check, so a missing entry gives nullopt instead of an
    // exception. A stored empty string still comes back as a value.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        fail(*job);
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setKey(key);
    job->setTextData(value);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError)
        fail(*job);
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    job->setKey(key);
    co_await runJob(job.get());
    // Removing a key that does not exist counts as success, so remove can be repeated.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail(*job);
}

// Fetches the whole secret to learn whether it exists. A store that fails for another reason, such
// as denied access, throws from read instead of giving false.
QCoro::Task<bool> KeychainSecureStore::containsKey(QString key)
{
    // QtKeychain 0.13 has no "contains": a read that ends in EntryNotFound means absent.
    const auto value = co_await read(std::move(key));
    co_return value.has_value();
}

} // namespace lorevane
