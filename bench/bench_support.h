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

// Reports "seconds", "MiB/s" (bytes over the elapsed time) and "peak RSS MiB".
void reportThroughput(qint64 bytes, const QElapsedTimer& timer);

} // namespace lorevane::bench
