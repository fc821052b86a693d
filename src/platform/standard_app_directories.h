// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/ports/app_directories.h"

namespace lorevane {

// The application's data location (QStandardPaths::AppDataLocation), created when missing.
class StandardAppDirectories : public AppDirectories {
public:
    QString documentsDirectory() override;
};

} // namespace lorevane
