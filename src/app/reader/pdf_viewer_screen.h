// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_context.h"
#include "app/ui/page.h"
#include "core/models/borrow_response.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

class QIODevice;
class QLabel;
class QLineEdit;
class QSplitter;
class QTimer;
class QStackedWidget;
class QToolButton;

namespace lorevane {

class OpenBook;
class PdfFindBar;
class PdfOutlinePanel;
class PdfPageSelector;
class PdfReadAloudText;
class PdfReaderView;
class PdfSearch;
class ReadAloud;
class ReadAloudControls;
class TitleBar;

// One downloaded book, shown in the reader as it is decrypted piece by piece from its file, with screen capture
// blocked while the page is open. Pushed by the bookshelf after it has found the book's encrypted file.
class LOREVANE_APP_EXPORT PdfViewerScreen : public Page {
    Q_OBJECT
public:
    enum class Body { Decrypting, Error, Viewer };
    Q_ENUM(Body)

    PdfViewerScreen(const AppContext& context, BorrowItem book, QWidget* parent = nullptr);
    ~PdfViewerScreen() override;

    const BorrowItem& book() const { return m_book; }
    Body body() const { return m_bodyState; }
    // "Error: " and the failure's description, while the body shows an error.
    QString errorText() const;
    PdfReaderView* reader() const { return m_reader; }
    // The book shown: its document, the page being read, its outline, find and what is drawn over it.
    OpenBook* openBook() const { return m_openBook; }
    QToolButton* returnOnlineButton() const { return m_returnOnline; }
    // "Halaman N dari M" in the title bar; a click (or Ctrl+G) opens the field that goes to a page.
    PdfPageSelector* pageSelector() const { return m_pageSelector; }
    QToolButton* pageIndicator() const;
    QLineEdit* goToField() const;
    QToolButton* nightModeButton() const { return m_night; }
    // Shows and hides the outline panel; there only while the book has an outline.
    QToolButton* outlineButton() const { return m_outlineButton; }
    PdfOutlinePanel* outlinePanel() const { return m_outline; }
    void showGoToField();
    // The search bar under the title bar (Ctrl+F): its field, its "N hasil" text, and the search behind it.
    PdfFindBar* searchBar() const { return m_findBar; }
    QLineEdit* searchField() const;
    QLabel* searchResultsLabel() const;
    PdfSearch* search() const { return m_search; }
    // Reading the book aloud from the page looked at; its buttons are in the title bar.
    ReadAloud* readAloud() const { return m_readAloud; }
    ReadAloudControls* readAloudControls() const { return m_readAloudControls; }
    void showSearchBar();
    void closeSearchBar();
    // This page asked for capture to be blocked and the platform confirmed it (cleared by a confirmed
    // unblock).
    bool capturePrevented() const;

Q_SIGNALS:
    void bodyChanged(PdfViewerScreen::Body body);

protected:
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct CaptureState;

    // The constructor's parts: the title bar with its controls, the body (busy, error, or the outline beside the
    // pages), then what ties the controls to the book and the view.
    TitleBar* createTitleBar();
    QStackedWidget* createBody();
    void connectReader();
    void connectFind();
    void connectReadAloud();
    void connectNightReading();
    void connectReadingPosition();
    void showBody(Body body);
    void showDocument(std::unique_ptr<QIODevice> pdf);
    void dispose();
    void updatePageIndicator();
    void searchNext(bool backwards);
    void showSpokenSentence(int page, const QList<QRectF>& boxes);
    // Where the reader is, kept with the preferences so that the book opens there next time.
    void saveReadingPosition();
    QCoro::Task<> showBook();
    QCoro::Task<> returnToOnline();
    static QCoro::Task<> enableScreenshotPrevention(std::shared_ptr<CaptureState> state);
    static QCoro::Task<> disableScreenshotPrevention(std::shared_ptr<CaptureState> state);

    const AppContext& m_context;
    const BorrowItem m_book;
    // Shared with the capture requests still under way, which may answer after the page is gone.
    std::shared_ptr<CaptureState> m_capture;
    // Observed by the view and the controls: made first, and made a child last, so that they go before it.
    OpenBook* m_openBook;
    bool m_disposed = false;
    Body m_bodyState = Body::Decrypting;

    // The book as the document reads it: decrypted a piece at a time, never whole, never on disk. Shared with the
    // reader's document, which may outlive the page while its worker finishes a page.
    std::shared_ptr<QIODevice> m_pdf;

    QToolButton* m_returnOnline;
    PdfPageSelector* m_pageSelector;
    QToolButton* m_night;
    QToolButton* m_find;
    PdfFindBar* m_findBar;
    PdfSearch* m_search;
    ReadAloud* m_readAloud;
    ReadAloudControls* m_readAloudControls;
    PdfReadAloudText* m_readAloudText = nullptr;
    QToolButton* m_outlineButton;
    QTimer* m_saveTimer;
    QStackedWidget* m_body;
    QLabel* m_errorLabel;
    PdfReaderView* m_reader = nullptr;
    PdfOutlinePanel* m_outline;
    QSplitter* m_readerArea; // the outline panel beside the reader
};

} // namespace lorevane
