// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Fakes for the offline screens: the shared book store behind BookSync, a documents directory in a temporary
// folder and a capture guard that counts its requests. Every answer comes at least one event-loop turn later, as the
// real services' do.
#include "app/app_context.h"
#include "app/shell/screen_navigator.h"
#include "core/errors.h"
#include "core/ports/app_directories.h"
#include "core/ports/capture_guard.h"
#include "core/services/book_sync.h"
#include "platform/settings_preferences.h"
#include "support/fake_book_sync.h"
#include "support/fake_host_resolver.h"
#include "support/memory_secure_store.h"
#include "support/test_reader_engine.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotimer.h>

#include <memory>

namespace lorevane::test {

class TempDirectories : public AppDirectories {
public:
    QString documentsDirectory() override { return dir.path(); }
    QTemporaryDir dir;
};

class FakeCaptureGuard : public CaptureGuard {
public:
    QCoro::Task<bool> block() override
    {
        ++blocks;
        // Answers are taken before the wait: the guard may be gone by the time it ends.
        const bool answer = blockAnswer;
        co_await later(blockDelayMs);
        co_return answer;
    }
    QCoro::Task<bool> unblock() override
    {
        ++unblocks;
        const bool answer = unblockAnswer;
        co_await later();
        co_return answer;
    }

    bool blockAnswer = true;
    bool unblockAnswer = true;
    int blockDelayMs = 0;
    int blocks = 0;
    int unblocks = 0;
};

// Stands in for the desktop's handler of addresses while it lives: every address anything asks the desktop to
// open is recorded here instead of reaching a browser.
class UrlOpenRecorder : public QObject {
    Q_OBJECT
public:
    UrlOpenRecorder()
    {
        for (const QString& scheme : schemes())
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlOpenRecorder() override
    {
        for (const QString& scheme : schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }

private:
    static QStringList schemes()
    {
        return {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                QStringLiteral("file")};
    }
};

inline BorrowItem book(const QString& code, const QString& title = QStringLiteral("Judul"),
                       const QString& author = QStringLiteral("Penulis"))
{
    BorrowItem item;
    item.contentCode = code;
    item.title = title;
    item.author = author;
    return item;
}

inline Config offlineTestConfig()
{
    return Config(QStringLiteral("https://lib.example"),
                  QStringLiteral("https://alt.example/web/public/reader/"), QStringLiteral("probe.example"));
}

// Every service the offline screens use, as fakes, and the context that hands them out. Lives longer than
// the pages made with it.
struct OfflineServices {
    OfflineServices()
        : context(offlineTestConfig())
    {
        context.secureStore = &store;
        context.directories = &dirs;
        context.preferences = &prefs;
        context.captureGuard = &capture;
        context.resolver = &resolver;
        context.makeBookSync = shelf.factory();
        context.navigator = &navigator;
        context.readerEngine = readerEngine();
        context.openBook = [this](QString code) -> QCoro::Task<std::unique_ptr<QIODevice>> {
            ++decryptions;
            const std::optional<QByteArray> pdf =
                pdfs.contains(code) ? std::optional<QByteArray>(pdfs.value(code)) : std::nullopt;
            co_await later();
            if (!pdf)
                throw Exception(QStringLiteral("Encryption keys not found for file: ") + code);
            auto device = std::make_unique<QBuffer>();
            device->setData(*pdf);
            device->open(QIODevice::ReadOnly);
            co_return std::unique_ptr<QIODevice>(std::move(device));
        };
    }

    void setOnline(bool online)
    {
        if (online)
            resolver.answer = [](const QString&) {
                return QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost)};
            };
        else
            resolver.answer = &FakeHostResolver::offline;
    }

    void writeBookFile(const QString& code)
    {
        QFile file(dirs.dir.filePath(code + QStringLiteral(".enc")));
        file.open(QIODevice::WriteOnly);
        file.write("encrypted");
    }

    // A real image under the cover's name (".jpg" whatever the format), registered with the fake store.
    QString writeCover(const QString& code)
    {
        QDir(dirs.dir.path()).mkpath(QStringLiteral("covers"));
        const QString path = dirs.dir.filePath(QStringLiteral("covers/") + code + QStringLiteral(".jpg"));
        QImage image(60, 90, QImage::Format_RGB32);
        image.fill(QColor(0x33, 0x66, 0x99));
        image.save(path, "PNG");
        shelf.covers.insert(code, path);
        return path;
    }

    MemorySecureStore store;
    FakeHostResolver resolver;
    TempDirectories dirs;
    FakeCaptureGuard capture;
    FakeLibrary shelf;
    QTemporaryDir prefsDir;
    SettingsPreferences prefs{prefsDir.filePath(QStringLiteral("prefs.ini"))};
    QMap<QString, QByteArray> pdfs; // content code -> decrypted book; absent means no keys
    int decryptions = 0;
    AppContext context;
    ScreenNavigator navigator{context};
};

} // namespace lorevane::test
