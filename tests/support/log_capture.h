// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

#include <QtGlobal>

namespace lorevane::test {

// Collects every log line (category, then text) while alive; lines still go to stderr.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const; // texts only
    QStringList lines(const char* category) const;
    bool contains(const QString& text) const; // an exact line
    bool anyContains(const QString& fragment) const;
    void clear();
};

} // namespace lorevane::test
