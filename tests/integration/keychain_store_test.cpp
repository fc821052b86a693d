// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The secure-store contract against the real credential store (gnome-keyring on the test's session bus).
#include "support/secure_store_contract.h"

#include "platform/keychain_secure_store.h"

namespace lorevane::test {

INSTANTIATE_TEST_SUITE_P(Keychain, SecureStoreContract, ::testing::Values(SecureStoreFactory([] {
                             return std::make_unique<KeychainSecureStore>(QStringLiteral("lorevane-tests"));
                         })));

} // namespace lorevane::test
