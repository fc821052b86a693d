#include "app/shelf/book_grid_view.h"

#include "app/shelf/cover_image_cache.h"
#include "core/async.h"

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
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
const QColor kAuthorGrey(0x9E, 0x9E, 0x9E);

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

} // namespace

BookGridView::BookGridView(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_images(new CoverImageCache(this))
    , m_realiseTimer(new QTimer(this))
{
    m_realiseTimer->setSingleShot(true);
    m_realiseTimer->setInterval(0);
    connect(m_realiseTimer, &QTimer::timeout, this, &BookGridView::realise);
    setObjectName(QStringLiteral("bookGrid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    viewport()->setAutoFillBackground(false);
    connect(m_images, &CoverImageCache::decoded, this, [this] { viewport()->update(); });
}

void BookGridView::setBooks(QList<BorrowItem> books, bool interactive)
{
    m_books = std::move(books);
    m_interactive = interactive;
    viewport()->setCursor(interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
    ++m_generation;
    m_covers.clear();
    m_lookupsStarted = 0;
    m_pressedIndex = -1;
    relayout();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    scheduleRealise();
}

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
        BookGridLayout::coverRect(QRectF(QPointF(0, 0), m_layout.cellSize())).size() * devicePixelRatioF();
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

void BookGridView::paintCell(QPainter& painter, int index, const QRectF& cell)
{
    const BorrowItem& book = m_books[index];
    painter.save();
    QPainterPath card;
    card.addRoundedRect(cell, kCornerRadius, kCornerRadius);
    painter.setPen(QPen(QColor(0, 0, 0, 28), 1));
    painter.setBrush(palette().color(QPalette::AlternateBase));
    painter.drawPath(card);
    painter.setClipPath(card);

    const QRectF coverArea = BookGridLayout::coverRect(cell);
    const auto it = m_covers.constFind(index);
    const QImage* image = (it != m_covers.cend() && it->state == Cover::State::Found)
                              ? m_images->find(it->path, coverPixelSize())
                              : nullptr;
    if (image) {
        painter.drawImage(coverArea, *image);
    } else {
        painter.fillRect(coverArea, palette().color(QPalette::Mid));
        const QRect symbol(QPoint(0, 0), QSize(kSymbolSize, kSymbolSize));
        QIcon(QStringLiteral(":/icons/book.svg"))
            .paint(&painter, symbol.translated(coverArea.center().toPoint() - symbol.center()));
    }

    const QRectF caption = BookGridLayout::captionRect(cell).adjusted(kCaptionSideInset, kCaptionTopInset,
                                                                      -kCaptionSideInset, -kCaptionTopInset);
    const QFont tFont = titleFont(font());
    const QFontMetricsF tMetrics(tFont);
    painter.setFont(tFont);
    painter.setPen(palette().color(QPalette::WindowText));
    qreal y = caption.top();
    for (const QString& line : titleLines(book.title, tFont, caption.width())) {
        painter.drawText(QRectF(caption.left(), y, caption.width(), tMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += tMetrics.height();
    }
    const QFont aFont = authorFont(font());
    const QFontMetricsF aMetrics(aFont);
    painter.setFont(aFont);
    painter.setPen(kAuthorGrey);
    painter.drawText(QRectF(caption.left(), y + kAuthorGap, caption.width(), aMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     aMetrics.elidedText(book.author, Qt::ElideRight, caption.width()));
    painter.restore();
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

void BookGridView::scrollContentsBy(int, int)
{
    viewport()->update();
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
    if (tapped && m_interactive)
        Q_EMIT bookActivated(index);
}

} // namespace lorevane
