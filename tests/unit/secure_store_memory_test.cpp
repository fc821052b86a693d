// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/secure_store_contract.h"

#include "support/memory_secure_store.h"

namespace lorevane::test {

// Runs the shared secure store contract against MemorySecureStore; the factory builds a new store
// on each call.
INSTANTIATE_TEST_SUITE_P(Memory, SecureStoreContract, ::testing::Values(SecureStoreFactory([] {
                             return std::make_unique<MemorySecureStore>();
                         })));

} // namespace lorevane::test
