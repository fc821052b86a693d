// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/library_sim.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>

namespace lorevane::test {

namespace {

// Runs the simulator as a child process and talks to it over loopback HTTP. The constructor starts
// the program, reads its address and then its control secret from standard output, and uses both
// to fetch the sample readers and their tokens. After that the switches and queries go through
// control(), which checks the status, parses the JSON and relies on get() for the blocking
// request; bookBytes() calls get() directly because its answer is not JSON. Failures are thrown as
// std::runtime_error.
QString simBinary()
{
    const QString fromEnv = qEnvironmentVariable("LOREVANE_SIM_BINARY");
    if (!fromEnv.isEmpty())
        return fromEnv;
#ifdef LOREVANE_SIM_BINARY
    return QStringLiteral(LOREVANE_SIM_BINARY);
#else
    throw std::runtime_error("this build has no library simulator (LOREVANE_BUILD_SIM is off)");
#endif
}

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

} // namespace

LibrarySim::LibrarySim(QStringList extraArgs)
    : m_process(std::make_unique<QProcess>())
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    // Requests must reach the child on loopback even where the system or application has a proxy
    // configured.
    m_network->setProxy(QNetworkProxy::NoProxy);
    // setProcessEnvironment() replaces the whole environment, so this starts from the current one.
    // The offscreen platform lets the child run without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_process->setProcessEnvironment(env);
    m_process->setProgram(simBinary());
    m_process->setArguments(
        QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--exit-with-parent")} +
        extraArgs);
    // Standard error goes straight to the test's own, which leaves standard output with nothing
    // but what the child prints there for readLine() to parse.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start();
    if (!m_process->waitForStarted(10000))
        fail(QStringLiteral("cannot start %1: %2").arg(m_process->program(), m_process->errorString()));

    // Large bench collections take a moment to generate before the address is printed.
    QDeadlineTimer deadline(60000);
    // Both lines share one deadline: if the address takes 50 s, the secret has 10 s left. A
    // complete line is looked for before the process state, so output from a child that has
    // already exited still counts.
    auto readLine = [&](const char* what) {
        while (!m_process->canReadLine()) {
            if (m_process->state() == QProcess::NotRunning)
                fail(QStringLiteral("library simulator exited (code %1) before printing its %2")
                         .arg(m_process->exitCode())
                         .arg(QLatin1String(what)));
            if (deadline.hasExpired()) {
                // The destructor does not run when the constructor throws, so the child is ended
                // here.
                m_process->kill();
                m_process->waitForFinished(3000);
                fail(QStringLiteral("library simulator printed no %1 within 60 s").arg(QLatin1String(what)));
            }
            // Short waits, so that an exit or the deadline is noticed within about 100 ms even
            // when no output comes.
            m_process->waitForReadyRead(100);
        }
        return QString::fromUtf8(m_process->readLine()).trimmed();
    };
    m_baseUrl = readLine("address");
    const QUrl url(m_baseUrl);
    // QUrl::port() is -1 when the address names no port, which fails here too.
    if (!m_baseUrl.startsWith(QLatin1String("http://127.0.0.1:")) || url.port() <= 0)
        fail(QStringLiteral("library simulator printed an unexpected first line: %1").arg(m_baseUrl));
    const QString secretLine = readLine("control secret");
    const QLatin1String secretPrefix("control secret: ");
    // Unlike the message for the first line, this one does not quote what was read, since it may
    // hold the secret.
    if (!secretLine.startsWith(secretPrefix) || secretLine.size() == secretPrefix.size())
        fail(QStringLiteral("library simulator printed an unexpected second line"));
    // Must be set before the first control() call below, because get() sends it with the request.
    m_controlSecret = secretLine.mid(secretPrefix.size());

    const QJsonArray readers =
        control(QStringLiteral("readers")).object().value(QLatin1String("readers")).toArray();
    for (const auto& r : readers) {
        const QJsonObject o = r.toObject();
        const QString code = o.value(QLatin1String("code")).toString();
        // Keeps the order of the simulator's answer, which the map of tokens, sorted by code,
        // would lose.
        m_readerCodes << code;
        m_tokens.insert(code, o.value(QLatin1String("token")).toString());
    }
}

LibrarySim::~LibrarySim()
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    m_process->terminate();
    // A child that ignores the request to end is killed after 10 s; the second wait collects it,
    // so destruction takes about 13 s at worst.
    if (!m_process->waitForFinished(10000)) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
}

QString LibrarySim::baseUrl() const { return m_baseUrl; }

quint16 LibrarySim::port() const { return quint16(QUrl(m_baseUrl).port()); }

QString LibrarySim::controlSecret() const { return m_controlSecret; }

lorevane::Config LibrarySim::config() const
{
    return lorevane::Config(m_baseUrl, QStringLiteral("http://localhost:%1/web/public/reader/").arg(port()),
                            QStringLiteral("localhost"));
}

QString LibrarySim::tokenFor(const QString& readerCode) const
{
    const auto it = m_tokens.find(readerCode);
    if (it == m_tokens.end())
        fail(QStringLiteral("the library simulator has no reader %1").arg(readerCode));
    return *it;
}

QStringList LibrarySim::readerCodes() const { return m_readerCodes; }

// Blocks until the answer is in. An HTTP error status is not a failure here: the caller gets it in
// status with the body and decides. It throws when no answer comes in time or the request ends
// without an HTTP status.
QByteArray LibrarySim::get(const QString& pathAndQuery, int& status) const
{
    // "reset" becomes "/__sim/reset", while "/webapp/x" is used as it is.
    const QString target =
        pathAndQuery.startsWith(u'/') ? pathAndQuery : QStringLiteral("/__sim/") + pathAndQuery;
    QNetworkRequest request(QUrl(m_baseUrl + target));
    // A redirect is handed back as the answer itself, so a 302 reaches the caller as status 302
    // and control() rejects it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (target.startsWith(QLatin1String("/__sim")))
        request.setRawHeader("X-Sim-Secret", m_controlSecret.toUtf8());
    QNetworkReply* reply = m_network->get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    // If the reply had already finished, its signal would not come again and the loop would sit
    // until the 30 s timer.
    if (!reply->isFinished())
        loop.exec();
    // The network manager leaves deleting replies to the caller; owning it here frees it on the
    // throwing paths as well.
    const std::unique_ptr<QNetworkReply> owner(reply);
    if (!reply->isFinished()) {
        reply->abort();
        fail(QStringLiteral("library simulator: no answer to %1 within 30 s").arg(target));
    }
    status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The attribute is missing when no HTTP response arrived, for example on a refused connection,
    // and toInt() turns that into 0.
    if (status == 0)
        fail(QStringLiteral("library simulator: %1 failed: %2").arg(target, reply->errorString()));
    return reply->readAll();
}

QJsonDocument LibrarySim::control(const QString& pathAndQuery) const
{
    int status = 0;
    const QByteArray body = get(pathAndQuery, status);
    if (status < 200 || status > 299)
        fail(QStringLiteral("library simulator: %1 answered %2: %3")
                 .arg(pathAndQuery)
                 .arg(status)
                 .arg(QString::fromUtf8(body)));
    QJsonParseError error;
    // Even calls whose result is dropped, such as reset(), must be answered with valid JSON or
    // they throw.
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        fail(QStringLiteral("library simulator: %1 gave no JSON: %2").arg(pathAndQuery, error.errorString()));
    return doc;
}

void LibrarySim::setFault(const QString& route, const QString& kind, int status, int count) const
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("route"), route);
    q.addQueryItem(QStringLiteral("kind"), kind);
    // Zero stands for no status given, and the parameter is then left out; count is sent even when
    // it is -1.
    if (status != 0)
        q.addQueryItem(QStringLiteral("status"), QString::number(status));
    q.addQueryItem(QStringLiteral("count"), QString::number(count));
    control(QStringLiteral("fault?") + q.toString(QUrl::FullyEncoded));
}

void LibrarySim::reset() const { control(QStringLiteral("reset")); }

void LibrarySim::resetAll() const { control(QStringLiteral("reset?all=1")); }

void LibrarySim::setOutage(bool on) const
{
    control(QStringLiteral("outage?on=") + (on ? QLatin1Char('1') : QLatin1Char('0')));
}

void LibrarySim::setServiceWorkerNavigations(bool on) const
{
    // A missing or non-boolean "navigations" reads as the opposite of what was asked, so it fails
    // the check below instead of passing as success.
    const bool now =
        control(QStringLiteral("service-worker?navigations=") + (on ? QLatin1Char('1') : QLatin1Char('0')))
            .object()
            .value(QLatin1String("navigations"))
            .toBool(!on);
    if (now != on)
        fail(QStringLiteral("library simulator: the service worker switch did not change"));
}

// The comma is kept as the separator: {"A 1", "B?"} is sent as set=A%201,B%3F.
void LibrarySim::setLoans(const QString& readerCode, const QStringList& contentCodes) const
{
    // Every character but the separators encoded: the simulator's server refuses a raw "?" inside a query.
    control(QStringLiteral("loans?reader=%1&set=%2")
                .arg(QString::fromLatin1(QUrl::toPercentEncoding(readerCode)),
                     QString::fromLatin1(QUrl::toPercentEncoding(contentCodes.join(u','), ","))));
}

void LibrarySim::setDue(const QString& readerCode, const QString& contentCode, const QString& in) const
{
    // The values go in through one arg() call. Chained calls would take the "%3" of an encoded
    // "%3A" in an earlier value for a placeholder.
    control(QStringLiteral("due?reader=%1&code=%2&in=%3")
                .arg(QString::fromLatin1(QUrl::toPercentEncoding(readerCode)),
                     QString::fromLatin1(QUrl::toPercentEncoding(contentCode)),
                     QString::fromLatin1(QUrl::toPercentEncoding(in))));
}

QList<QJsonObject> LibrarySim::requests() const
{
    QList<QJsonObject> list;
    const QJsonArray all =
        control(QStringLiteral("requests")).object().value(QLatin1String("requests")).toArray();
    for (const auto& e : all)
        list << e.toObject();
    return list;
}

QStringList LibrarySim::readTokens() const
{
    QStringList list;
    const QJsonArray all =
        control(QStringLiteral("read-tokens")).object().value(QLatin1String("read_tokens")).toArray();
    for (const auto& e : all)
        list << e.toString();
    return list;
}

void LibrarySim::clearRequests() const { control(QStringLiteral("requests?clear=1")); }

QByteArray LibrarySim::bookBytes(const QString& contentCode) const
{
    int status = 0;
    QByteArray body =
        get(QStringLiteral("book?code=") + QString::fromLatin1(QUrl::toPercentEncoding(contentCode)), status);
    // Stricter than control(), which takes any 2xx: only a 200 is accepted as the book.
    if (status != 200)
        fail(QStringLiteral("library simulator has no book %1 (status %2)").arg(contentCode).arg(status));
    return body;
}

QString LibrarySim::fingerprint(const QString& secret)
{
    // Twelve hex digits are the first 6 bytes of the hash, enough to compare log entries without
    // showing the secret.
    return QStringLiteral("sha256:") +
           QString::fromLatin1(
               QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex().left(12));
}

QString LibrarySim::maskedAuthorization(const QString& token)
{
    return token.isEmpty() ? QStringLiteral("Bearer ") : QStringLiteral("Bearer ") + fingerprint(token);
}

} // namespace lorevane::test
