// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/config.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class QNetworkAccessManager;
class QProcess;

namespace lorevane::test {

// The library simulator (tools/library-sim) as a child process on a free port of 127.0.0.1, for one test or
// fixture. The child is started with --exit-with-parent, so it never outlives the test program. Every control
// call is a blocking GET on /__sim/... with the control secret the child printed, spinning a local event
// loop; failures throw std::runtime_error.
class LibrarySim {
public:
    // Starts the simulator with --port 0 and extraArgs (e.g. {"--books", "3", "--book-bytes", "4M"}) and
    // waits for its base address and control secret. Throws when the program is missing, exits, or prints
    // neither in time.
    explicit LibrarySim(QStringList extraArgs = {});
    ~LibrarySim(); // SIGTERM, then waits for the exit
    LibrarySim(const LibrarySim&) = delete;
    LibrarySim& operator=(const LibrarySim&) = delete;

    QString baseUrl() const; // "http://127.0.0.1:PORT"
    quint16 port() const;
    QString controlSecret() const; // what /__sim/ requests carry as X-Sim-Secret
    // Origin baseUrl(), second reader host "http://localhost:PORT/web/public/reader/", probe host
    // "localhost".
    lorevane::Config config() const;

    QString
    tokenFor(const QString& readerCode) const; // a valid sign-in token of a sample reader; throws if unknown
    QStringList readerCodes() const;           // "12345", "S-0002", "S-0003" (+ "bench" with --books)

    // GET baseUrl + pathAndQuery when it begins with "/", else baseUrl + "/__sim/" + pathAndQuery; the JSON
    // answer. Only /__sim/ targets are sent the control secret.
    QJsonDocument control(const QString& pathAndQuery) const;
    // route: borrow-list, read-content, get-content, cover, page, borrow. kind: status (with status),
    // wrong-content-type, oversize-json, truncated, stall, redirect-5, redirect-6, cross-origin-redirect, or
    // none to clear. count: answers to spoil, -1 until cleared.
    void setFault(const QString& route, const QString& kind, int status = 0, int count = -1) const;
    void reset() const;    // all faults off, outage off, stalled answers released
    void resetAll() const; // also loans, sessions, read tokens and the request log as at start
    void setOutage(bool on) const;
    // Whether the web application's service worker answers its own navigations (off at start and after
    // resetAll()); with it on, every page of /webapp/public/ registers the worker.
    void setServiceWorkerNavigations(bool on) const;
    void setLoans(const QString& readerCode, const QStringList& contentCodes) const;
    // Moves the end of a reader's loan: in is seconds from now ("60", "-3600"), "minute", "yesterday" or
    // "default" (14 days after the loan's start).
    void setDue(const QString& readerCode, const QString& contentCode, const QString& in) const;

    // The request log, oldest first (control calls are not logged). Keys: seq, time, method, path, route,
    // host, listener, authorization, uuid, uid2, uid; absent headers are null.
    QList<QJsonObject> requests() const;
    void clearRequests() const;
    // The read tokens issued since start or resetAll(), in clear (the request log has fingerprints only).
    QStringList readTokens() const;

    QByteArray bookBytes(const QString& contentCode) const; // exactly the PDF bytes served for a book

    // How the request log shows secrets: "sha256:" + first 12 hex digits of SHA-256, and the Authorization
    // value of a bearer token as "Bearer sha256:..." ("Bearer " for the empty token).
    static QString fingerprint(const QString& secret);
    static QString maskedAuthorization(const QString& token);

private:
    QByteArray get(const QString& pathAndQuery, int& status) const;

    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QString m_baseUrl;
    QString m_controlSecret;
    QStringList m_readerCodes;
    QMap<QString, QString> m_tokens;
};

} // namespace lorevane::test
