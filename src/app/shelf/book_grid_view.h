// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"
#include "app/shelf/book_grid_layout.h"
#include "core/loans/loan_terms.h"
#include "core/models/borrow_response.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QHash>
#include <QPainterPath>
#include <QPixmap>
#include <QStaticText>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace lorevane {

class CoverImageCache;

// The bookshelf grid: one card per book with its cover and a caption of title and author. Only the cells in
// view exist as far as work goes: each looks its cover up when it first comes into view after a build, and
// covers are decoded off the UI thread, so a shelf of a thousand books scrolls like one of ten.
class LOREVANE_APP_EXPORT BookGridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Answers a book's cover file, or none; may fail, which shows the book symbol as well.
    using CoverLookup = std::function<QCoro::Task<std::optional<QString>>(QString contentCode)>;
    enum class CoverState { Looking, Symbol, Image };

    explicit BookGridView(QWidget* parent = nullptr);

    void setCoverLookup(CoverLookup lookup) { m_lookup = std::move(lookup); }
    // Where each book's loan stands; without it no loan's standing is shown.
    using LoanStandingOf = std::function<loans::LoanStanding(const BorrowItem& book)>;
    void setLoanStanding(LoanStandingOf standingOf);
    // Standings are asked again (a day began, a loan ended) and the captions drawn anew.
    void refreshLoanStandings();
    // What a book's caption says of its loan: "Sisa N hari", "Berakhir hari ini", "Masa pinjam berakhir", or
    // nothing while more than three days are left or its end is not known.
    QString loanStandingText(int index) const;
    // The standing of a book's loan as last asked.
    loans::LoanStanding loanStanding(int index) const;
    // A new build of the grid: these books, every cover looked up anew as its cell comes into view, and taps
    // answered only when interactive.
    void setBooks(QList<BorrowItem> books, bool interactive);
    // The width the column count follows (the body's); the viewport's own width when unset.
    void setColumnBasisWidth(qreal width);

    const QList<BorrowItem>& books() const { return m_books; }
    bool isInteractive() const { return m_interactive; }
    const BookGridLayout& gridLayout() const { return m_layout; }
    // A cell's rectangle in viewport coordinates.
    QRect cellRect(int index) const;
    CoverState coverState(int index) const;
    // The caption's height in every cell: taller when due dates are shown under the authors.
    qreal captionHeight() const { return m_captionHeight; }
    // Lookups started since the last setBooks.
    int coverLookups() const { return m_lookupsStarted; }
    // The cell the keyboard is on (-1 before the grid first has focus); Enter opens it.
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    // What a screen reader says for a cell: the title, the author and the due date.
    QString accessibleTextOf(int index) const;

    // The title as drawn: at most two lines of that width, the second cut off with an ellipsis if needed.
    static QStringList titleLines(const QString& title, const QFont& font, qreal width);

Q_SIGNALS:
    void bookActivated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Caption {
        QList<QStaticText> title;
        QStaticText author;
        QList<QStaticText> dueDate; // none when the record has no due date
        QStaticText standing;       // empty while nothing is said of the loan
    };
    struct Cover {
        enum class State { Looking, Absent, Found } state = State::Looking;
        QString path;
    };

    void relayout();
    void scheduleRealise();
    void realise();
    QCoro::Task<> lookUpCover(quint64 generation, int index, QString contentCode);
    QSize coverPixelSize() const;
    const Caption& captionOf(int index, qreal width);
    void coverDecoded(const QString& path);
    void paintCell(QPainter& painter, int index, const QRectF& cell);

    QList<BorrowItem> m_books;
    bool m_interactive = true;
    qreal m_basisWidth = 0;
    BookGridLayout m_layout;
    CoverLookup m_lookup;
    LoanStandingOf m_standingOf;
    QList<loans::LoanStanding> m_standings; // per book, as last asked
    CoverImageCache* m_images;
    QHash<int, Cover> m_covers;
    // Per layout: what every frame would otherwise compute again.
    QHash<int, Caption> m_captions;
    QFont m_titleFont;
    QFont m_authorFont;
    qreal m_captionHeight = BookGridLayout::kCaptionHeight;
    QPainterPath m_coverShape;
    QPixmap m_symbol;
    quint64 m_generation = 0;
    int m_lookupsStarted = 0;
    QTimer* m_realiseTimer;
    int m_pressedIndex = -1;
    int m_current = -1;
};

} // namespace lorevane
