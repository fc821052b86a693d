// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "crypto_bench.h"

#include "bench_support.h"

#include "core/errors.h"
#include "core/store/book_file_device.h"
#include "core/store/book_file_reader.h"
#include "core/store/book_file_writer.h"
#include "core/store/book_keys.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace lorevane::bench {

namespace {

using store::BookKeys;

// The most that encrypt() asks of the input per read, 65536 bytes. A book of 150,000 bytes goes to
// the writer as two full pieces and one of 18,928.
constexpr qint64 kInputPiece = qint64(64) * 1024;

// Keys from the options, or fresh ones that are printed so that the file can be decrypted afterwards.
BookKeys keysFrom(const Arguments& args, bool mayGenerate)
{
    const auto key = args.value(QStringLiteral("--key"));
    const auto iv = args.value(QStringLiteral("--iv"));
    // Given keys win whether or not new ones may be made, and nothing is printed for them.
    if (key && iv)
        return BookKeys::fromBase64(*key, *iv);
    // At most one of the two is set by now. One alone is refused even when encrypting, since a
    // generated partner would silently replace half of what was asked for. Decrypting passes
    // mayGenerate as false, so there having neither is an error as well.
    if (!mayGenerate || key || iv)
        throw std::invalid_argument("--key and --iv go together");
    BookKeys keys = BookKeys::generate();
    // Printed before any encryption starts, so the key lines come ahead of the figures.
    report(QStringLiteral("key"), keys.keyBase64());
    report(QStringLiteral("iv"), keys.ivBase64());
    return keys;
}

// Reads the book a piece at a time, as it would arrive from the network, into the store's writer.
QCoro::Task<> encrypt(QString inPath, QString outPath, BookKeys keys, std::optional<QString> indexPath)
{
    // The parameters are taken by value because a coroutine keeps its own copies across each
    // co_await, where references to the caller's temporaries could dangle.
    QFile in(inPath);
    if (!in.open(QIODevice::ReadOnly))
        throw FileSystemException(QStringLiteral("Cannot open file (%1)").arg(in.errorString()), inPath);

    // The input is already open here, so opening it is not part of the measured time.
    const double cpuAtStart = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    store::BookFileWriter writer(outPath, keys);
    for (;;) {
        QByteArray piece = in.read(kInputPiece);
        // An empty piece means either the end of the file or a read error; the check after the
        // loop tells them apart.
        if (piece.isEmpty())
            break;
        // Awaited before the next read, so the pieces go in one at a time and in file order.
        co_await writer.write(std::move(piece));
    }
    // Must come before finish(), or a book cut short by a read error would be completed as if it
    // were whole.
    if (in.error() != QFileDevice::NoError)
        throw FileSystemException(QStringLiteral("Cannot read file (%1)").arg(in.errorString()), inPath);
    // What finish() takes is mostly the sync of the file and its directory: the rest was written by then.
    const qint64 beforeFinish = timer.nsecsElapsed();
    co_await writer.finish();
    // The timer keeps running, so the step is a difference: 5.0 s now less 4.2 s before gives 0.8
    // s. The same 0.8 s is also inside the overall "seconds".
    const double finishSeconds = double(timer.nsecsElapsed() - beforeFinish) / 1e9;

    report(QStringLiteral("bytes in"), QString::number(writer.bytesWritten()));
    report(QStringLiteral("bytes out"), QString::number(QFile(outPath).size()));
    reportThroughput(writer.bytesWritten(), timer, cpuAtStart);
    report(QStringLiteral("finish seconds"), finishSeconds, 3);
    if (indexPath) {
        // As a download does once the book is in place.
        QElapsedTimer indexTimer;
        // A clock of its own, started after the throughput lines are out, keeps the indexing out
        // of "MiB/s". The peak RSS already printed does not cover it either.
        indexTimer.start();
        store::keepBookFileIndex(outPath, keys, *indexPath);
        report(QStringLiteral("index seconds"), double(indexTimer.nsecsElapsed()) / 1e9, 3);
    }
}

void decryptToFile(const QString& inPath, const QString& outPath, const BookKeys& keys)
{
    QFile out(outPath);
    // Truncate empties an existing output file at once, before the decryption has shown that the
    // input is good.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileSystemException(QStringLiteral("Cannot open file (%1)").arg(out.errorString()), outPath);
    const double cpuAtStart = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    qint64 written = 0;
    store::decryptBookFileTo(inPath, keys, [&](QByteArrayView bytes) {
        // A short write throws out of the callback, so only pieces accepted in full are added to
        // the count.
        if (out.write(bytes.data(), bytes.size()) != bytes.size())
            throw FileSystemException(QStringLiteral("Cannot write file (%1)").arg(out.errorString()),
                                      outPath);
        written += bytes.size();
    });
    // Closing flushes QFile's buffer, so that work falls before reportThroughput() reads the
    // timer.
    out.close();
    report(QStringLiteral("bytes in"), QString::number(QFile(inPath).size()));
    report(QStringLiteral("bytes out"), QString::number(written));
    reportThroughput(written, timer, cpuAtStart);
}

QCoro::Task<> decryptInMemory(QString inPath, std::optional<QString> outPath, BookKeys keys)
{
    const double cpuAtStart = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    // The whole plain book is held in this one array, so the peak RSS grows with the size of the
    // book.
    const QByteArray book = co_await store::decryptBookFile(inPath, keys);
    const qint64 fileSize = QFile(inPath).size();
    report(QStringLiteral("bytes in"), QString::number(fileSize));
    report(QStringLiteral("bytes out"), QString::number(book.size()));
    reportThroughput(book.size(), timer, cpuAtStart);
    // Comes after all the figures are printed, so saving the result changes none of them.
    if (outPath) {
        QFile out(*outPath);
        // The write is tried only if the open succeeded; either failure ends in the same error.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(book) != book.size())
            throw FileSystemException(QStringLiteral("Cannot write file (%1)").arg(out.errorString()),
                                      *outPath);
    }
}

// The viewer's opening pass alone (BookFileDevice: check and index, nothing written), then one read of the whole
// book through the device in 64 KiB pieces, as a check that it gives back what was encrypted.
void indexBook(const QString& inPath, const BookKeys& keys, const std::optional<QString>& outPath)
{
    const double cpuAtStart = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<store::BookFileDevice> device =
        store::BookFileDevice::openFileBlocking(inPath, keys);
    report(QStringLiteral("bytes in"), QString::number(QFile(inPath).size()));
    report(QStringLiteral("bytes out"), QString::number(device->size()));
    report(QStringLiteral("index entries"), QString::number(device->index().entries().size()));
    // The rate is taken over the decrypted size, which keeps it comparable with the other decrypt
    // modes, though no output has been written yet.
    reportThroughput(device->size(), timer, cpuAtStart);
    if (!outPath)
        return;
    QFile out(*outPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileSystemException(QStringLiteral("Cannot open file (%1)").arg(out.errorString()), *outPath);
    // Times the second pass separately. It includes the writes to the output file as well as the
    // reads from the device.
    QElapsedTimer reading;
    reading.start();
    // Left uninitialized because read() fills it, and only the n bytes it returned are written
    // out.
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    for (qint64 n; (n = device->read(piece.data(), piece.size())) > 0;)
        out.write(piece.constData(), n);
    report(QStringLiteral("read through seconds"), double(reading.nsecsElapsed()) / 1e9, 3);
}

// Runs a task on the application's event loop and answers the exit status.
int runToEnd(QCoro::Task<> task)
{
    // The coroutine below sets this through a reference, so it has to stay alive on this frame
    // until the event loop has returned.
    int status = 0;
    // The lambda captures nothing on purpose: its closure is a temporary that is gone after this
    // statement, while parameters are kept in the coroutine's own frame.
    [](QCoro::Task<> t, int& status) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            // Failures are turned into a message and status 1 here, so the handlers in main() do
            // not see an exception thrown inside the task.
            std::fprintf(stderr, "error: %s\n", qPrintable(describeError(std::current_exception())));
            status = 1;
        }
        QCoreApplication::exit(status);
    }(std::move(task), status);
    QCoreApplication::exec();
    return status;
}

} // namespace

int runCrypto(const QStringList& words)
{
    // value(0) gives an empty string when there are no words, which matches neither action and
    // ends in the throw at the bottom.
    const QString action = words.value(0);
    const Arguments args(words.mid(1));
    if (action == QLatin1String("encrypt")) {
        BookKeys keys = keysFrom(args, true);
        return runToEnd(encrypt(args.required(QStringLiteral("--in")), args.required(QStringLiteral("--out")),
                                std::move(keys), args.value(QStringLiteral("--index"))));
    }
    if (action == QLatin1String("decrypt")) {
        const BookKeys keys = keysFrom(args, false);
        const QString in = args.required(QStringLiteral("--in"));
        // Tested first, so --in-memory wins if --index-only is given too. In both modes --out is
        // optional; only the plain streaming mode below requires it.
        if (args.flag(QStringLiteral("--in-memory")))
            return runToEnd(decryptInMemory(in, args.value(QStringLiteral("--out")), keys));
        if (args.flag(QStringLiteral("--index-only"))) {
            // Runs without the event loop, so its exceptions go straight up to main(), as do those
            // of decryptToFile().
            indexBook(in, keys, args.value(QStringLiteral("--out")));
            return 0;
        }
        decryptToFile(in, args.required(QStringLiteral("--out")), keys);
        return 0;
    }
    // main() answers std::invalid_argument with this text, the usage lines and exit status 2,
    // where other errors give 1.
    throw std::invalid_argument("crypto needs encrypt or decrypt");
}

} // namespace lorevane::bench
