// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <optional>

// What every subcommand of lorevane-bench shares: its arguments, its clock and its report lines.
namespace lorevane::bench {

// "--name value" pairs and bare "--flag"s after the subcommand words.
class Arguments {
public:
    explicit Arguments(const QStringList& args);
    std::optional<QString> value(const QString& name) const;
    QString required(const QString& name) const; // throws std::invalid_argument naming the missing option
    bool flag(const QString& name) const;

private:
    QStringList m_args;
};

// One report line, "name: value", on stdout.
void report(const QString& name, const QString& value);
void report(const QString& name, double value, int decimals = 1);

// Peak resident set size of this process so far, in MiB.
double peakRssMiB();

// CPU time of the whole process so far (every thread, user and system), in seconds.
double cpuSeconds();

// Reports "seconds", "cpu seconds" (all threads), "MiB/s" (bytes over the elapsed time), "MiB per cpu second"
// (the same over the CPU time: steadier on a machine that others share) and "peak RSS MiB".
void reportThroughput(qint64 bytes, const QElapsedTimer& timer, double cpuAtStart);

} // namespace lorevane::bench
