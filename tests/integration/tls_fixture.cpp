// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tls_fixture.h"

#include <httplib.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QFile>

#include <chrono>
#include <stdexcept>

namespace lorevane::test {

namespace {

// Turns a failed OpenSSL call into an exception; being noreturn, it lets callers carry on after
// their check without a fallback path.
[[noreturn]] void opensslFailed(const char* what)
{
    throw std::runtime_error(std::string("OpenSSL: ") + what);
}

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// Throws instead of returning null, so callers pass the key on with get() unchecked; the deleter
// frees it on every exit.
Key newKey()
{
    Key key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    if (!key)
        opensslFailed("EVP_EC_gen");
    return key;
}

// The value is in OpenSSL's configuration syntax, such as "critical,CA:TRUE", where a leading
// "critical" sets the extension's critical flag.
void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context tells OpenSSL which certificate is the subject and which the issuer; a value
    // such as "hash" is computed from the subject's public key.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext || !X509_add_ext(cert, ext, -1))
        opensslFailed("X509_add_ext");
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

// issuer/issuerKey null: self-signed.
Certificate newCertificate(EVP_PKEY* key, const char* commonName, const char* subjectAltName,
                           bool isAuthority, X509* issuer, EVP_PKEY* issuerKey, long serial)
{
    Certificate cert(X509_new(), &X509_free);
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Both offsets are seconds from now: -3600 starts an hour back, which tolerates a slightly
    // slow clock, and 86400 ends a day ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    // The name is copied, so the common name must already be in it for a self-signed certificate
    // to carry itself as issuer.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert.get();
    // An authority gets no subject alternative name, so subjectAltName may be null for it but not
    // for a server certificate.
    if (isAuthority) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        addExtension(cert.get(), signer, NID_subject_alt_name, subjectAltName);
    }
    // Needs the public key set above, since "hash" digests it.
    addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers every field and extension; a change after it
    // would invalidate the certificate.
    if (!X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()))
        opensslFailed("X509_sign");
    return cert;
}

QByteArray pem(X509* cert)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The BIO owns the memory behind data, so the bytes are copied out before it is freed.
    QByteArray out(data, size);
    BIO_free(bio);
    return out;
}

QByteArray pem(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    // With no cipher and no passphrase the key is written unencrypted, so the server can load it
    // from its path alone.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray out(data, size);
    BIO_free(bio);
    return out;
}

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // A short write counts as failure too. The file closes as the function returns, so the caller
    // gets the path after the buffer is flushed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

CertificateFiles save(const QTemporaryDir& dir, const QString& name, X509* cert, EVP_PKEY* key)
{
    return {write(dir, name + QStringLiteral(".crt"), pem(cert)),
            write(dir, name + QStringLiteral(".key"), pem(key))};
}

} // namespace

const TlsMaterial& TlsMaterial::instance()
{
    // Built on the first call and shared from then on; the temporary directory with the PEM files
    // lives as long as this object, until the program exits.
    static const TlsMaterial material;
    return material;
}

TlsMaterial::TlsMaterial()
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary directory");
    // Clients match an address against IP entries and a name against DNS entries, so both are
    // listed.
    const char* loopbackNames = "IP:127.0.0.1,DNS:localhost";

    const Key selfKey = newKey();
    const Certificate self =
        newCertificate(selfKey.get(), "127.0.0.1", loopbackNames, false, nullptr, nullptr, 1);
    selfSigned = save(m_dir, QStringLiteral("self-signed"), self.get(), selfKey.get());

    // The authority comes before the two certificates below, which take its name and are signed
    // with its key.
    const Key caKey = newKey();
    const Certificate ca =
        newCertificate(caKey.get(), "Lorevane Test Authority", nullptr, true, nullptr, nullptr, 2);
    authority = save(m_dir, QStringLiteral("authority"), ca.get(), caKey.get());
    authorityPem = pem(ca.get());

    const Key loopKey = newKey();
    const Certificate loop =
        newCertificate(loopKey.get(), "127.0.0.1", loopbackNames, false, ca.get(), caKey.get(), 3);
    forLoopback = save(m_dir, QStringLiteral("loopback"), loop.get(), loopKey.get());

    const Key otherKey = newKey();
    const Certificate other =
        newCertificate(otherKey.get(), "wrong.example", "DNS:wrong.example", false, ca.get(), caKey.get(), 4);
    forOtherHost = save(m_dir, QStringLiteral("other-host"), other.get(), otherKey.get());
}

RecordingHttpsServer::RecordingHttpsServer(const CertificateFiles& files)
    : m_server(std::make_unique<httplib::SSLServer>(files.certificate.toLocal8Bit().constData(),
                                                    files.key.toLocal8Bit().constData()))
{
    if (!m_server->is_valid())
        throw std::runtime_error("the HTTPS server could not load its certificate");
    // Runs before routing, so a request is recorded whichever route answers it; Unhandled then
    // passes it on to the routes below.
    m_server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        std::lock_guard lock(m_mutex);
        std::string target = req.path;
        // The path comes without its query, which is joined on again from the parsed parameters:
        // /a with x=1 is recorded as "/a?x=1".
        if (!req.params.empty()) {
            target += '?';
            bool first = true;
            for (const auto& [name, value] : req.params) {
                target += (first ? "" : "&") + name + '=' + value;
                first = false;
            }
        }
        m_received.push_back({target, req.get_header_value("Authorization")});
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Routes are tried in the order they are added, so this one must precede the catch-all below.
    m_server->Get(R"(/api25/public/api/borrow-list)", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"code":200,"message":"OK","data":{"borrow_list":[]}})", "application/json");
    });
    m_server->Get(R"(/.*)", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><head><title>Reached</title></head><body>reached</body></html>", "text/html");
    });
    // One request per connection, so stopping never waits out a kept-alive connection.
    m_server->set_keep_alive_max_count(1);
    // Binding happens here, not on the thread, so the port is known when the constructor returns
    // and a failure throws before any thread exists.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the HTTPS server could not bind");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Waits until the server runs, so a test can connect at once and the destructor stops a server
    // that is already listening.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

RecordingHttpsServer::~RecordingHttpsServer()
{
    // Stopping makes the listening call return so that the join can finish; only then may the
    // mutex and the records, which the handlers use, be destroyed.
    m_server->stop();
    m_thread.join();
}

std::vector<RecordingHttpsServer::Received> RecordingHttpsServer::received() const
{
    // Handlers append from the server's threads, so the list is copied under the lock and the
    // caller's snapshot no longer changes.
    std::lock_guard lock(m_mutex);
    return m_received;
}

QString signInToken()
{
    // JSON Web Tokens use the URL-safe alphabet without "=" padding, so the token can stand in a
    // query or a header unescaped.
    const auto section = [](const QByteArray& json) {
        return QString::fromLatin1(
            json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    // Header, payload and a constant third section joined by dots; nothing varies between calls,
    // so tests can compare against a fresh call.
    return section(R"({"alg":"HS256","typ":"JWT"})") + u'.' + section(R"({"data":{"user":{"code":"U-7"}}})") +
           QStringLiteral(".c2VjcmV0LXNpZ25hdHVyZQ");
}

} // namespace lorevane::test
