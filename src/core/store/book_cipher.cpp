#include "core/store/book_cipher.h"

#include "core/errors.h"

#include <openssl/evp.h>

#include <cstring>

namespace lorevane::store {

namespace {

constexpr int kBlock = 16;

} // namespace

// Counter mode is the same keystream both ways, so one encrypting context serves for either direction.
struct CipherContext {
    explicit CipherContext(const BookKeys& keys)
        : ctx(EVP_CIPHER_CTX_new())
    {
        if (!ctx || EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr,
                                       reinterpret_cast<const unsigned char*>(keys.key().constData()),
                                       reinterpret_cast<const unsigned char*>(keys.iv().constData())) != 1) {
            EVP_CIPHER_CTX_free(ctx);
            throw Exception(QStringLiteral("The AES-256-CTR cipher could not be set up"));
        }
    }
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;

    // XORs data[0..size) with the next keystream bytes, in place.
    void apply(char* data, qsizetype size)
    {
        auto* p = reinterpret_cast<unsigned char*>(data);
        // EVP takes int lengths; pieces are far smaller, but do not depend on it.
        while (size > 0) {
            const int n = size > (1 << 30) ? (1 << 30) : int(size);
            int written = 0;
            if (EVP_EncryptUpdate(ctx, p, &written, p, n) != 1 || written != n)
                throw Exception(QStringLiteral("AES-256-CTR failed"));
            p += n;
            size -= n;
        }
    }

    EVP_CIPHER_CTX* ctx;
};

BookEncryptor::BookEncryptor(const BookKeys& keys)
    : m_cipher(std::make_unique<CipherContext>(keys))
{
}

BookEncryptor::~BookEncryptor() = default;

void BookEncryptor::update(QByteArrayView bookBytes, QByteArray& out)
{
    Q_ASSERT(!m_finished);
    const qsizetype start = out.size();
    out.resize(start + 2 * bookBytes.size());
    const qsizetype written = expandBytesToUtf8(bookBytes.data(), bookBytes.size(), out.data() + start);
    out.resize(start + written);
    m_cipher->apply(out.data() + start, written);
    m_plaintextSize += written;
}

void BookEncryptor::finish(QByteArray& out)
{
    Q_ASSERT(!m_finished);
    m_finished = true;
    const int k = kBlock - int(m_plaintextSize % kBlock); // 1..16: a whole block when P is already aligned
    const qsizetype start = out.size();
    out.append(k, char(k));
    m_cipher->apply(out.data() + start, k);
}

BookDecryptor::BookDecryptor(const BookKeys& keys)
    : m_cipher(std::make_unique<CipherContext>(keys))
{
}

BookDecryptor::~BookDecryptor() = default;

void BookDecryptor::update(QByteArrayView fileBytes, QByteArray& out)
{
    Q_ASSERT(!m_finished);
    if (fileBytes.isEmpty())
        return;
    m_fileSize += fileBytes.size();

    // scratch = held-back bytes, then this piece decrypted; all but its last block can go on to the decoder.
    const qsizetype held = m_held.size();
    m_scratch.resize(held + fileBytes.size());
    std::memcpy(m_scratch.data(), m_held.constData(), size_t(held));
    std::memcpy(m_scratch.data() + held, fileBytes.data(), size_t(fileBytes.size()));
    m_cipher->apply(m_scratch.data() + held, fileBytes.size());

    const qsizetype keep = m_scratch.size() < kBlock ? m_scratch.size() : kBlock;
    const qsizetype ready = m_scratch.size() - keep;
    decodeInto(m_scratch.constData(), ready, out);
    m_held = QByteArray(m_scratch.constData() + ready, keep);
}

void BookDecryptor::finish(QByteArray& out)
{
    Q_ASSERT(!m_finished);
    m_finished = true;
    if (m_fileSize == 0)
        throw FormatException(QStringLiteral("The encrypted book file is empty"));
    if (m_fileSize % kBlock != 0)
        throw FormatException(
            QStringLiteral("The encrypted book file's length (%1 bytes) is not a multiple of 16").arg(m_fileSize));

    Q_ASSERT(m_held.size() == kBlock);
    const int k = static_cast<unsigned char>(m_held.back());
    bool padded = k >= 1 && k <= kBlock;
    for (int i = 0; padded && i < k; ++i)
        padded = static_cast<unsigned char>(m_held.at(kBlock - 1 - i)) == k;
    if (!padded)
        throw FormatException(QStringLiteral("The encrypted book file's padding is invalid"));

    decodeInto(m_held.constData(), kBlock - k, out);
    const qsizetype start = out.size();
    out.resize(start + 1);
    out.resize(start + m_decoder.finish(out.data() + start));
    m_held.clear();
}

void BookDecryptor::decodeInto(const char* plain, qsizetype size, QByteArray& out)
{
    if (size == 0)
        return;
    const qsizetype start = out.size();
    out.resize(start + Utf8LowByteDecoder::maxOutput(size));
    out.resize(start + m_decoder.decode(plain, size, out.data() + start));
}

} // namespace lorevane::store
