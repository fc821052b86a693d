// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/ports/app_directories.h"

namespace lorevane {

// The documents directory at a path the caller chose: benchmarks, helper programs and tests point the store at a
// directory of their own with it.
class FixedAppDirectories : public AppDirectories {
public:
    explicit FixedAppDirectories(QString path)
        : m_path(std::move(path))
    {
    }
    QString documentsDirectory() override { return m_path; }

private:
    QString m_path;
};

} // namespace lorevane
