// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/ports/secure_store.h"
#include "platform/pinned_strings.h"

namespace lorevane {

// The secure store on the OS credential store through QtKeychain (Secret Service, Keychain, Credential Manager).
// Errors other than a missing entry fail the operation; there is no plaintext fallback.
class KeychainSecureStore : public SecureStore {
public:
    explicit KeychainSecureStore(QString serviceName = pinned::platform::kKeychainService);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<bool> containsKey(QString key) override;

private:
    QString m_service;
};

} // namespace lorevane
