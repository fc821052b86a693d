#pragma once

#include "core/services/book_sync.h"

#include <QStringList>

#include <memory>

namespace lorevane::test {

// A BookSync that records what was asked of it; the journal is shared by every manager one factory makes.
struct BookSyncJournal {
    QStringList calls; // "start", "list", "cover:<code>", "clear"
    QList<BorrowItem> books;
};

class RecordingBookSync : public BookSync {
public:
    explicit RecordingBookSync(std::shared_ptr<BookSyncJournal> journal) : m_journal(std::move(journal)) {}

    QCoro::Task<> startInitialDownload() override
    {
        m_journal->calls << QStringLiteral("start");
        co_return;
    }
    QCoro::Task<QList<BorrowItem>> getDownloadedBooks() override
    {
        m_journal->calls << QStringLiteral("list");
        co_return QList<BorrowItem>(m_journal->books); // a copy: co_return of an lvalue would move it away
    }
    QCoro::Task<std::optional<QString>> getLocalCoverFile(QString contentCode) override
    {
        m_journal->calls << QStringLiteral("cover:") + contentCode;
        co_return std::nullopt;
    }
    QCoro::Task<> clearAllBooks() override
    {
        m_journal->calls << QStringLiteral("clear");
        m_journal->books.clear();
        co_return;
    }

    static BookSyncFactory factory(std::shared_ptr<BookSyncJournal> journal)
    {
        return [journal] { return std::make_unique<RecordingBookSync>(journal); };
    }

private:
    std::shared_ptr<BookSyncJournal> m_journal;
};

} // namespace lorevane::test
