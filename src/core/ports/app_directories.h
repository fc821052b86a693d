// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace lorevane {

// Where the application keeps its files. Looked up anew at every call, never cached by callers.
class AppDirectories {
public:
    virtual ~AppDirectories() = default;
    // The application's documents directory; throws PlatformException when the platform reports none.
    virtual QString documentsDirectory() = 0;
    // Bytes this user may still write on the disk that holds `path`; -1 when the system does not say.
    virtual qint64 availableBytes(const QString& path);
};

} // namespace lorevane
