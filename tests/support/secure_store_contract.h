// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/ports/secure_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lorevane::test {

// What every SecureStore must do; instantiated once per implementation.
using SecureStoreFactory = std::function<std::unique_ptr<SecureStore>()>;

class SecureStoreContract : public ::testing::TestWithParam<SecureStoreFactory> {
protected:
    void SetUp() override { store = GetParam()(); }
    std::unique_ptr<SecureStore> store;
};

} // namespace lorevane::test
