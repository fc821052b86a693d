// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The engine the reader's tests open books with, as the host hands one to every viewer.
#include "reader_engine/poppler_engine.h"

#include <memory>

namespace lorevane::test {

inline std::shared_ptr<ReaderEngine> readerEngine() { return std::make_shared<PopplerEngine>(); }

} // namespace lorevane::test
