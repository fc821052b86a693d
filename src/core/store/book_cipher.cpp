// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/store/book_cipher.h"

#include "core/errors.h"
#include "core/pinned_strings.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace lorevane::store {

namespace {

// The AES block size in bytes: it sets the counter steps, the padding and how much the decryptor
// holds back.
constexpr int kBlock = 16;

// IV + blocks, as 128-bit big-endian numbers, wrapping.
std::array<unsigned char, kBlock> counterBlockAt(const QByteArray& iv, quint64 blocks)
{
    std::array<unsigned char, kBlock> counter{};
    std::memcpy(counter.data(), iv.constData(), kBlock);
    unsigned carry = 0;
    // Adds from the last byte upwards. An IV ending in 00 FF plus 1 block gives 0x100 in the last
    // byte, so it becomes 00 and the carry makes the next one 01. blocks is used up after eight
    // bytes, but the loop goes on so that a carry can reach the upper half.
    for (int i = kBlock - 1; i >= 0; --i) {
        const unsigned sum = counter[i] + unsigned(blocks & 0xFF) + carry;
        counter[i] = static_cast<unsigned char>(sum);
        carry = sum >> 8;
        blocks >>= 8;
    }
    return counter;
}

} // namespace

// Being owned by a member, it is released even when the BookKeystream constructor throws;
// EVP_CIPHER_CTX_free accepts null.
struct BookKeystream::Context {
    EVP_CIPHER_CTX* ctx = nullptr;
    ~Context() { EVP_CIPHER_CTX_free(ctx); }
};

BookKeystream::BookKeystream(const BookKeys& keys, qint64 plaintextOffset)
    : m_context(std::make_unique<Context>())
{
    Q_ASSERT(plaintextOffset >= 0);
    // Offset 37 is 2 whole blocks and 5 bytes: the counter starts at IV + 2, and the skip below
    // uses up 5 bytes of that block.
    const auto counter = counterBlockAt(keys.iv(), quint64(plaintextOffset) / kBlock);
    m_context->ctx = EVP_CIPHER_CTX_new();
    if (!m_context->ctx || EVP_EncryptInit_ex(m_context->ctx, EVP_aes_256_ctr(), nullptr,
                                              reinterpret_cast<const unsigned char*>(keys.key().constData()),
                                              counter.data()) != 1)
        throw Exception(pinned::error::kCipherSetUp);
    // Into the block: use up the keystream bytes before the offset.
    char skip[kBlock] = {};
    apply(skip, plaintextOffset % kBlock);
}

BookKeystream::~BookKeystream() = default;

// The result is dropped; what counts is going through the same calls as a real book, so that
// OpenSSL's first-use set-up happens here.
void warmUpBookCipher()
{
    char block[kBlock] = {};
    BookKeystream(
        BookKeys::fromBytes(QByteArray(BookKeys::kKeySize, '\0'), QByteArray(BookKeys::kIvSize, '\0')), 0)
        .apply(block, kBlock);
}

// Works in place, and each call continues where the last one stopped, so pieces must come in
// order. Counter mode only XORs, so the same call encrypts and decrypts.
void BookKeystream::apply(char* data, qsizetype size)
{
    auto* p = reinterpret_cast<unsigned char*>(data);
    // EVP takes int lengths; pieces are far smaller, but do not depend on it.
    while (size > 0) {
        const int n = size > (1 << 30) ? (1 << 30) : int(size);
        int written = 0;
        if (EVP_EncryptUpdate(m_context->ctx, p, &written, p, n) != 1 || written != n)
            throw Exception(pinned::error::kCipherFailed);
        p += n;
        size -= n;
    }
}

qint64 plaintextSize(QByteArrayView bookBytes)
{
    return bookBytes.size() + qint64(countHighBytes(bookBytes.data(), bookBytes.size()));
}

// Appends to out, which grows to the worst case of two bytes per book byte and is then cut to what
// was written. plaintextOffset counts expanded bytes, so the next piece starts at this offset plus
// the bytes appended, not plus bookBytes.size().
void encryptBookPiece(const BookKeys& keys, qint64 plaintextOffset, QByteArrayView bookBytes, QByteArray& out)
{
    const qsizetype start = out.size();
    out.resize(start + 2 * bookBytes.size());
    const qsizetype written = expandBytesToUtf8(bookBytes.data(), bookBytes.size(), out.data() + start);
    out.resize(start + written);
    BookKeystream(keys, plaintextOffset).apply(out.data() + start, written);
}

// Encrypted at offset plaintextSize, so it continues the keystream of the last piece. A size of 37
// gets 11 bytes of value 11, making a file of 48.
QByteArray encryptedPadding(const BookKeys& keys, qint64 plaintextSize)
{
    const int k = kBlock - int(plaintextSize % kBlock); // 1..16: a whole block when P is already aligned
    QByteArray padding(k, char(k));
    BookKeystream(keys, plaintextSize).apply(padding.data(), k);
    return padding;
}

// lastBlock must already be decrypted. For a file of 48 bytes whose last eleven are all 11, the
// answer is 37.
qint64 unpaddedSize(qint64 fileSize, QByteArrayView lastBlock)
{
    // Checked separately because 0 would pass the length test below.
    if (fileSize == 0)
        throw FormatException(pinned::error::kBookFileEmpty);
    if (fileSize % kBlock != 0)
        throw FormatException(QString(pinned::error::kBookFileLength).arg(fileSize));
    Q_ASSERT(lastBlock.size() == kBlock);
    const int k = static_cast<unsigned char>(lastBlock.back());
    // The range is checked before the loop, so the index cannot leave the block.
    bool padded = k >= 1 && k <= kBlock;
    for (int i = 0; padded && i < k; ++i)
        padded = static_cast<unsigned char>(lastBlock.at(kBlock - 1 - i)) == k;
    if (!padded)
        throw FormatException(pinned::error::kBookFilePadding);
    return fileSize - k;
}

BookDecryptor::BookDecryptor(const BookKeys& keys)
    : m_keystream(keys, 0)
{
}

void wipeBuffer(QByteArray& buffer)
{
    if (buffer.capacity() == 0)
        return;
    // The whole capacity is wiped, not just the current size, since longer earlier content may
    // remain behind it.
    buffer.resize(buffer.capacity()); // within the block: no reallocation
    OPENSSL_cleanse(buffer.data(), size_t(buffer.size()));
    buffer.resize(0);
}

// QByteArray's own growth would free the old block with readable text still in it, so the content
// is copied and the old block wiped. Growth at least doubles: capacity 100 asked for 120 allocates
// 200.
void resizeWiping(QByteArray& buffer, qsizetype size)
{
    if (size <= buffer.capacity()) {
        buffer.resize(size);
        return;
    }
    QByteArray bigger(std::max(size, buffer.capacity() * 2), Qt::Uninitialized);
    std::memcpy(bigger.data(), buffer.constData(), size_t(std::min(buffer.size(), size)));
    bigger.resize(size);
    wipeBuffer(buffer);
    buffer.swap(bigger);
}

BookDecryptor::~BookDecryptor()
{
    wipeBuffer(m_scratch);
    wipeBuffer(m_held);
}

// Any block may turn out to be the last, with padding in it, so up to 16 decrypted bytes are held
// back. Pieces of 40 and 8 bytes pass on 24 and then 8, holding 16 each time.
void BookDecryptor::update(QByteArrayView fileBytes, QByteArray& out)
{
    Q_ASSERT(!m_finished);
    if (fileBytes.isEmpty())
        return;
    m_fileSize += fileBytes.size();

    // scratch = held-back bytes, then this piece decrypted; all but its last block can go on to the decoder.
    const qsizetype held = m_held.size();
    resizeWiping(m_scratch, held + fileBytes.size());
    std::memcpy(m_scratch.data(), m_held.constData(), size_t(held));
    std::memcpy(m_scratch.data() + held, fileBytes.data(), size_t(fileBytes.size()));
    m_keystream.apply(m_scratch.data() + held, fileBytes.size());

    const qsizetype keep = m_scratch.size() < kBlock ? m_scratch.size() : kBlock;
    const qsizetype ready = m_scratch.size() - keep;
    decodeInto(m_scratch.constData(), ready, out);
    resizeWiping(m_held, keep);
    std::memcpy(m_held.data(), m_scratch.constData() + ready, size_t(keep));
}

void BookDecryptor::finish(QByteArray& out)
{
    Q_ASSERT(!m_finished);
    m_finished = true;
    // unpaddedSize() refuses lengths that are zero or not whole blocks before it reads the
    // padding, so m_held has exactly 16 bytes by then.
    const int k = int(m_fileSize - unpaddedSize(m_fileSize, m_held));
    decodeInto(m_held.constData(), kBlock - k, out);
    const qsizetype start = out.size();
    resizeWiping(out, start + 1);
    out.resize(start + m_decoder.finish(out.data() + start));
    wipeBuffer(m_held);
}

// Makes room for the decoder's largest possible output, then cuts out to the count it returns.
void BookDecryptor::decodeInto(const char* plain, qsizetype size, QByteArray& out)
{
    if (size == 0)
        return;
    const qsizetype start = out.size();
    resizeWiping(out, start + Utf8LowByteDecoder::maxOutput(size));
    out.resize(start + m_decoder.decode(plain, size, out.data() + start));
}

} // namespace lorevane::store
