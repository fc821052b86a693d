// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/shelf/book_grid_view.h"

#include "app/pinned_strings.h"
#include "app/shelf/book_grid_accessible.h"
#include "app/shelf/cover_image_cache.h"
#include "core/async.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStaticText>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace lorevane {

namespace {

constexpr qreal kCornerRadius = 12;
constexpr int kSymbolSize = 40;
constexpr qreal kCaptionSideInset = 8;
constexpr qreal kCaptionTopInset = 4;
constexpr qreal kAuthorGap = 2;
constexpr qreal kFocusRingWidth = 3;
// The small caption texts (author, due date): about 8:1 on the cell's background, where the lighter grey they
// once had gave 2.3:1.
const QColor kSecondaryText(0x49, 0x45, 0x4F);

QFont titleFont(const QFont& base)
{
    QFont font(base);
    font.setPixelSize(12);
    font.setWeight(QFont::Bold);
    return font;
}

QFont authorFont(const QFont& base)
{
    QFont font(base);
    font.setPixelSize(10);
    return font;
}

QString dueDateText(const BorrowItem& book)
{
    return QCoreApplication::translate(pinned::app::texts::kBookGridContext, pinned::app::texts::kDueDate) +
           book.returningDateFormatted;
}

// The standing's line: in the caption's grey while days are left, red once the loan has ended.
const QColor kEndedText(0xB3, 0x26, 0x1E);

QString standingText(const loans::LoanStanding& standing)
{
    const char* context = pinned::app::texts::kBookGridContext;
    switch (standing.phase) {
    case loans::LoanPhase::Ending:
        return standing.daysLeft == 0 ? QCoreApplication::translate(context, pinned::app::texts::kEndsToday)
                                      : QCoreApplication::translate(context, pinned::app::texts::kDaysLeft)
                                            .arg(standing.daysLeft);
    case loans::LoanPhase::Ended:
        return QCoreApplication::translate(context, pinned::app::texts::kLoanEnded);
    case loans::LoanPhase::Unknown:
    case loans::LoanPhase::Open:
        break;
    }
    return {};
}

// The width of a caption's text in a cell of this width.
qreal captionTextWidth(qreal cellWidth) { return cellWidth - 2 * kCaptionSideInset; }

QStaticText staticText(const QString& text, const QFont& font)
{
    QStaticText prepared(text);
    prepared.setTextFormat(Qt::PlainText);
    prepared.setPerformanceHint(QStaticText::AggressiveCaching);
    prepared.prepare(QTransform(), font);
    return prepared;
}

} // namespace

BookGridView::BookGridView(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_images(new CoverImageCache(devicePixelRatioF(), kCornerRadius, this))
    , m_realiseTimer(new QTimer(this))
{
    // First of all: with a screen reader on, the calls below (the accessible name) already ask for the grid's
    // interface, and Qt keeps the first one made for the widget's whole life; made before the factory is in,
    // it is the scroll area's, which knows nothing of the books.
    installBookGridAccessibility();
    m_realiseTimer->setSingleShot(true);
    m_realiseTimer->setInterval(0);
    connect(m_realiseTimer, &QTimer::timeout, this, &BookGridView::realise);
    setObjectName(pinned::app::objects::kBookGrid);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An opaque viewport lets scrolling move the pixels already drawn instead of repainting everything.
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    connect(m_images, &CoverImageCache::decoded, this, &BookGridView::coverDecoded);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr(pinned::app::texts::kGridName));
}

void BookGridView::setBooks(QList<BorrowItem> books, bool interactive)
{
    m_books = std::move(books);
    m_interactive = interactive;

    viewport()->setCursor(interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
    ++m_generation;
    m_covers.clear();
    m_captions.clear();
    m_lookupsStarted = 0;
    m_pressedIndex = -1;
    if (m_current >= m_books.size())
        m_current = int(m_books.size()) - 1;
    m_standings.clear();
    if (m_standingOf)
        for (const BorrowItem& book : std::as_const(m_books))
            m_standings << m_standingOf(book);
    // The scroll position survives a new build (the list is read again after every book that was opened), so
    // a reader on a long shelf comes back to where they were.
    relayout();
    viewport()->update();
    scheduleRealise();
}

void BookGridView::setLoanStanding(LoanStandingOf standingOf)
{
    m_standingOf = std::move(standingOf);
    refreshLoanStandings();
}

void BookGridView::refreshLoanStandings()
{
    QList<loans::LoanStanding> standings;
    if (m_standingOf)
        for (const BorrowItem& book : std::as_const(m_books))
            standings << m_standingOf(book);
    if (standings == m_standings)
        return;
    m_standings = standings;
    m_captions.clear();
    relayout();
    viewport()->update();
    // A screen reader hears the new standing in the item's name.
    if (m_current >= 0 && m_current < m_books.size()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        event.setChild(m_current);
        QAccessible::updateAccessibility(&event);
    }
}

loans::LoanStanding BookGridView::loanStanding(int index) const
{
    return index >= 0 && index < m_standings.size() ? m_standings[index] : loans::LoanStanding{};
}

QString BookGridView::loanStandingText(int index) const { return standingText(loanStanding(index)); }

void BookGridView::setColumnBasisWidth(qreal width)
{
    if (qFuzzyCompare(width, m_basisWidth))
        return;
    m_basisWidth = width;
    relayout();
}

void BookGridView::relayout()
{
    const qreal width = viewport()->width();
    const int columns = BookGridLayout::columnsForWidth(m_basisWidth > 0 ? m_basisWidth : width);
    m_layout = BookGridLayout(int(m_books.size()), columns, width);
    m_captions.clear();
    m_titleFont = titleFont(font());
    m_authorFont = authorFont(font());
    // Room for the due date under the author in every cell as soon as one book has one (two lines where the
    // cells are too narrow for one), so that covers line up.
    qreal widestDueDate = -1;
    const QFontMetricsF small(m_authorFont);
    for (const BorrowItem& book : std::as_const(m_books))
        if (!book.returningDateFormatted.isEmpty())
            widestDueDate = std::max(widestDueDate, small.horizontalAdvance(dueDateText(book)));
    const int dueLines = widestDueDate < 0                                                ? 0
                         : widestDueDate <= captionTextWidth(m_layout.cellSize().width()) ? 1
                                                                                          : 2;
    // And a line for the loan's standing as soon as one book has something to say of it.
    const bool standingLine = std::any_of(m_standings.cbegin(), m_standings.cend(), [](const auto& standing) {
        return !standingText(standing).isEmpty();
    });
    m_captionHeight = BookGridLayout::kCaptionHeight +
                      (dueLines + (standingLine ? 1 : 0)) * BookGridLayout::kDueDateLineHeight;
    const QRectF cover =
        BookGridLayout::coverRect(QRectF(QPointF(0, 0), m_layout.cellSize()), m_captionHeight);
    m_coverShape = QPainterPath();
    m_coverShape.setFillRule(Qt::WindingFill);
    m_coverShape.addRoundedRect(cover, kCornerRadius, kCornerRadius);
    m_coverShape.addRect(cover.adjusted(0, kCornerRadius, 0, 0));
    const qreal dpr = devicePixelRatioF();
    if (m_symbol.isNull() || !qFuzzyCompare(m_symbol.devicePixelRatio(), dpr)) {
        m_symbol = QIcon(QStringLiteral(":/icons/book.svg")).pixmap(QSize(kSymbolSize, kSymbolSize), dpr);
    }
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, int(std::ceil(m_layout.contentHeight())) - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(std::max(20, int(m_layout.cellSize().height() / 4)));
    viewport()->update();
    scheduleRealise();
}

QRect BookGridView::cellRect(int index) const
{
    return m_layout.cellRect(index).translated(0, -verticalScrollBar()->value()).toAlignedRect();
}

QSize BookGridView::coverPixelSize() const
{
    const QSizeF size =
        BookGridLayout::coverRect(QRectF(QPointF(0, 0), m_layout.cellSize()), m_captionHeight).size() *
        devicePixelRatioF();
    return {qRound(size.width()), qRound(size.height())};
}

BookGridView::CoverState BookGridView::coverState(int index) const
{
    const auto it = m_covers.constFind(index);
    if (it == m_covers.cend() || it->state == Cover::State::Looking)
        return CoverState::Looking;
    if (it->state == Cover::State::Absent || m_images->hasFailed(it->path, coverPixelSize()))
        return CoverState::Symbol;
    return m_images->find(it->path, coverPixelSize()) ? CoverState::Image : CoverState::Looking;
}

void BookGridView::scheduleRealise()
{
    // Coalesced: a burst of scroll steps and resizes realises the cells in view once.
    if (!m_realiseTimer->isActive())
        m_realiseTimer->start();
}

void BookGridView::realise()
{
    if (!isVisible())
        return;
    const qreal top = verticalScrollBar()->value();
    const auto [first, last] = m_layout.cellsBetween(top, top + viewport()->height());
    const QSize pixels = coverPixelSize();
    for (int index = first; index <= last; ++index) {
        const auto it = m_covers.constFind(index);
        if (it == m_covers.cend()) {
            m_covers.insert(index, Cover{});
            ++m_lookupsStarted;
            startDetached(lookUpCover(m_generation, index, m_books[index].contentCode));
        } else if (it->state == Cover::State::Found) {
            m_images->request(it->path, pixels);
        }
    }
}

QCoro::Task<> BookGridView::lookUpCover(quint64 generation, int index, QString contentCode)
{
    QPointer<BookGridView> self(this);
    std::optional<QString> path;
    try {
        if (m_lookup)
            path = co_await m_lookup(contentCode);
    } catch (...) {
        // A failed lookup shows the book symbol, like a missing cover.
        path.reset();
    }
    if (!self || generation != m_generation)
        co_return;
    Cover& cover = m_covers[index];
    cover.state = path ? Cover::State::Found : Cover::State::Absent;
    cover.path = path.value_or(QString());
    if (path)
        m_images->request(*path, coverPixelSize());
    viewport()->update(cellRect(index));
}

void BookGridView::coverDecoded(const QString& path)
{
    const qreal top = verticalScrollBar()->value();
    const auto [first, last] = m_layout.cellsBetween(top, top + viewport()->height());
    for (int index = first; index <= last; ++index)
        if (const auto it = m_covers.constFind(index); it != m_covers.cend() && it->path == path)
            viewport()->update(cellRect(index));
}

QStringList BookGridView::titleLines(const QString& title, const QFont& font, qreal width)
{
    QStringList lines;
    QTextLayout layout(title, font);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (first.isValid()) {
        first.setLineWidth(width);
        lines << title.mid(first.textStart(), first.textLength()).trimmed();
        QTextLine second = layout.createLine();
        if (second.isValid()) {
            // Everything after the first line goes on the second, cut off where it no longer fits.
            const QString rest = title.mid(second.textStart()).simplified();
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
        }
    }
    layout.endLayout();
    return lines;
}

void BookGridView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal top = verticalScrollBar()->value();
    const QRectF dirty = QRectF(event->rect()).translated(0, top);
    const auto [first, last] = m_layout.cellsBetween(dirty.top(), dirty.bottom());
    for (int index = first; index <= last; ++index) {
        const QRectF cell = m_layout.cellRect(index).translated(0, -top);
        if (cell.intersects(event->rect()))
            paintCell(painter, index, cell);
    }
}

const BookGridView::Caption& BookGridView::captionOf(int index, qreal width)
{
    auto it = m_captions.find(index);
    if (it == m_captions.end()) {
        const BorrowItem& book = m_books[index];
        Caption caption;
        for (const QString& line : titleLines(book.title, m_titleFont, width))
            caption.title << staticText(line, m_titleFont);
        caption.author = staticText(
            QFontMetricsF(m_authorFont).elidedText(book.author, Qt::ElideRight, width), m_authorFont);
        if (!book.returningDateFormatted.isEmpty())
            for (const QString& line : titleLines(dueDateText(book), m_authorFont, width))
                caption.dueDate << staticText(line, m_authorFont);
        if (const QString standing = loanStandingText(index); !standing.isEmpty())
            caption.standing = staticText(
                QFontMetricsF(m_authorFont).elidedText(standing, Qt::ElideRight, width), m_authorFont);
        it = m_captions.insert(index, std::move(caption));
    }
    return *it;
}

void BookGridView::paintCell(QPainter& painter, int index, const QRectF& cell)
{
    // Everything costly is prepared elsewhere (caption lines, the symbol, covers rounded at decode time): a
    // frame of a scrolling shelf only fills shapes, copies images and draws short texts.
    painter.setPen(QPen(QColor(0, 0, 0, 28), 1));
    painter.setBrush(palette().color(QPalette::AlternateBase));
    painter.drawRoundedRect(cell, kCornerRadius, kCornerRadius);

    const QRectF coverArea = BookGridLayout::coverRect(cell, m_captionHeight);
    const auto it = m_covers.constFind(index);
    const QImage* image = (it != m_covers.cend() && it->state == Cover::State::Found)
                              ? m_images->find(it->path, coverPixelSize())
                              : nullptr;
    if (image) {
        // Decoded at exactly this size: a plain copy at a whole-pixel position, no scaling.
        painter.drawImage(coverArea.topLeft().toPoint(), *image);
    } else {
        painter.fillPath(m_coverShape.translated(cell.topLeft()), palette().color(QPalette::Mid));
        const QSizeF symbol = m_symbol.deviceIndependentSize();
        painter.drawPixmap(QPointF(coverArea.center().x() - symbol.width() / 2,
                                   coverArea.center().y() - symbol.height() / 2),
                           m_symbol);
    }

    const QRectF text =
        BookGridLayout::captionRect(cell, m_captionHeight)
            .adjusted(kCaptionSideInset, kCaptionTopInset, -kCaptionSideInset, -kCaptionTopInset);
    const Caption& caption = captionOf(index, text.width());
    const qreal titleHeight = QFontMetricsF(m_titleFont).height();
    painter.setFont(m_titleFont);
    painter.setPen(palette().color(QPalette::WindowText));
    qreal y = text.top();
    for (const QStaticText& line : caption.title) {
        painter.drawStaticText(QPointF(text.left(), y), line);
        y += titleHeight;
    }
    painter.setFont(m_authorFont);
    painter.setPen(kSecondaryText);
    painter.drawStaticText(QPointF(text.left(), y + kAuthorGap), caption.author);
    y += kAuthorGap + QFontMetricsF(m_authorFont).height();
    for (const QStaticText& line : caption.dueDate) {
        painter.drawStaticText(QPointF(text.left(), y), line);
        y += QFontMetricsF(m_authorFont).height();
    }
    if (!caption.standing.text().isEmpty()) {
        if (loanStanding(index).phase == loans::LoanPhase::Ended)
            painter.setPen(kEndedText);
        painter.drawStaticText(QPointF(text.left(), y), caption.standing);
    }
    if (index == m_current && hasFocus()) {
        // The keyboard's place: a ring in the accent colour around the card, over the cover.
        QPen ring(palette().color(QPalette::Highlight), kFocusRingWidth);
        painter.save();
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        const qreal half = kFocusRingWidth / 2;
        painter.drawRoundedRect(cell.adjusted(half, half, -half, -half), kCornerRadius, kCornerRadius);
        painter.restore();
    }
}

void BookGridView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void BookGridView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    scheduleRealise();
}

void BookGridView::scrollContentsBy(int dx, int dy)
{
    // Moves what is drawn already and paints only the strip that came into view.
    viewport()->scroll(dx, dy);
    scheduleRealise();
}

void BookGridView::mousePressEvent(QMouseEvent* event)
{
    m_pressedIndex = event->button() == Qt::LeftButton
                         ? m_layout.indexAt(event->position() + QPointF(0, verticalScrollBar()->value()))
                         : -1;
    event->accept();
}

void BookGridView::mouseReleaseEvent(QMouseEvent* event)
{
    const int index = m_layout.indexAt(event->position() + QPointF(0, verticalScrollBar()->value()));
    const bool tapped = event->button() == Qt::LeftButton && index >= 0 && index == m_pressedIndex;
    m_pressedIndex = -1;
    event->accept();
    if (tapped)
        m_current = index;
    if (tapped && m_interactive)
        Q_EMIT bookActivated(index);
}

void BookGridView::setCurrentIndex(int index)
{
    if (m_books.isEmpty())
        return;
    index = std::clamp(index, 0, int(m_books.size()) - 1);
    const int previous = m_current;
    m_current = index;
    if (previous >= 0 && previous < m_books.size())
        viewport()->update(cellRect(previous));
    // Brought into view: the whole card when it fits.
    QScrollBar* bar = verticalScrollBar();
    const QRectF cell = m_layout.cellRect(index);
    const qreal top = bar->value();
    if (cell.top() - BookGridLayout::kInset < top)
        bar->setValue(int(std::floor(cell.top() - BookGridLayout::kInset)));
    else if (cell.bottom() + BookGridLayout::kInset > top + viewport()->height())
        bar->setValue(int(std::ceil(cell.bottom() + BookGridLayout::kInset - viewport()->height())));
    viewport()->update(cellRect(index));
    if (previous != index && hasFocus())
        announceFocusedCell(this, index);
}

void BookGridView::keyPressEvent(QKeyEvent* event)
{
    if (m_books.isEmpty()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int columns = m_layout.columns();
    const qreal pitch = m_layout.cellSize().height() + BookGridLayout::kGap;
    const int pageRows = std::max(1, int(viewport()->height() / pitch));
    const int current = std::max(m_current, 0);
    const int last = int(m_books.size()) - 1;
    switch (event->key()) {
    case Qt::Key_Left:
        setCurrentIndex(current - 1);
        break;
    case Qt::Key_Right:
        setCurrentIndex(current + 1);
        break;
    case Qt::Key_Up:
        if (current - columns >= 0)
            setCurrentIndex(current - columns);
        break;
    case Qt::Key_Down:
        // Down from a row above a shorter last row lands on the last book.
        if (current / columns < last / columns)
            setCurrentIndex(std::min(current + columns, last));
        break;
    case Qt::Key_PageUp:
        setCurrentIndex(current - pageRows * columns);
        break;
    case Qt::Key_PageDown:
        setCurrentIndex(std::min(current + pageRows * columns, last));
        break;
    case Qt::Key_Home:
        setCurrentIndex(0);
        break;
    case Qt::Key_End:
        setCurrentIndex(last);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        setCurrentIndex(current);
        if (m_interactive)
            Q_EMIT bookActivated(current);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void BookGridView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (m_current < 0 && !m_books.isEmpty())
        m_current = 0;
    if (m_current >= 0)
        setCurrentIndex(m_current);
    // The book the focus lands on, not only the list, is what a screen reader should say: announced in the next
    // turn, since Qt tells of the list's own focus after this handler and the last focus told is the one heard.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hasFocus() && m_current >= 0)
                announceFocusedCell(this, m_current);
        },
        Qt::QueuedConnection);
}

void BookGridView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    if (m_current >= 0 && m_current < m_books.size())
        viewport()->update(cellRect(m_current));
}

QString BookGridView::accessibleTextOf(int index) const
{
    if (index < 0 || index >= m_books.size())
        return {};
    const BorrowItem& book = m_books[index];
    QStringList parts{book.title};
    if (!book.author.isEmpty())
        parts << book.author;
    if (!book.returningDateFormatted.isEmpty())
        parts << dueDateText(book);
    if (const QString standing = loanStandingText(index); !standing.isEmpty())
        parts << standing;
    return parts.join(QStringLiteral(", "));
}

} // namespace lorevane
