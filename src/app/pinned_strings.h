// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QtGlobal>

// The screens' texts that someone outside the code relies on byte for byte: what the reader sees (Indonesian,
// through tr() under the context of the class that shows it, marked here for lupdate), the object names tests
// find widgets by, and the log lines and error texts that logs and tests match. They are gathered here so
// that renaming code never changes one by accident. The core's texts (keys, codes) are in
// core/pinned_strings.h.
namespace lorevane::pinned::app {

// What the reader sees, by the context tr() looks each up in.
namespace texts {
inline constexpr char kFullScreenExit[] =
    QT_TRANSLATE_NOOP("lorevane::LibraryBrowser", "Tekan Esc untuk keluar dari layar penuh");
inline constexpr char kLoadErrorTitle[] = QT_TRANSLATE_NOOP("lorevane::LibraryBrowser", "Koneksi Bermasalah");
inline constexpr char kLoadErrorText[] =
    QT_TRANSLATE_NOOP("lorevane::LibraryBrowser",
                      "Gagal memuat halaman. Apakah anda ingin mencoba kembali atau Anda dapat pindah ke "
                      "mode baca offline?");
inline constexpr char kRetry[] = QT_TRANSLATE_NOOP("lorevane::LibraryBrowser", "Coba Lagi");
inline constexpr char kOpenOffline[] = QT_TRANSLATE_NOOP("lorevane::LibraryBrowser", "Buka Mode Offline");
// The load progress bar's name, read with its value by screen readers.
inline constexpr char kPageLoading[] = QT_TRANSLATE_NOOP("lorevane::LibraryBrowser", "Memuat halaman");
// The web view's name: what a screen reader says when Tab leaves the page's last control for the view itself.
inline constexpr char kWebPageName[] = QT_TRANSLATE_NOOP("lorevane::LibraryBrowser", "Halaman perpustakaan");

// The bookshelf's title (ShelfPage) and the grid's accessible name (BookGridView) are the same text.
inline constexpr char kShelfTitle[] = QT_TRANSLATE_NOOP("lorevane::ShelfPage", "Buku Pinjaman");
inline constexpr char kNoBooks[] = QT_TRANSLATE_NOOP("lorevane::ShelfPage", "Belum ada buku dipinjam");
inline constexpr char kLoadingBooks[] = QT_TRANSLATE_NOOP("lorevane::ShelfPage", "Memuat buku");
inline constexpr char kOpeningBook[] = QT_TRANSLATE_NOOP("lorevane::ShelfPage", "Membuka buku");
inline constexpr char kBookFileMissing[] = QT_TRANSLATE_NOOP("lorevane::ShelfPage", "Book file not found");
inline constexpr char kGoOnlineFirst[] =
    QT_TRANSLATE_NOOP("lorevane::ShelfPage", "Pastikan terhubung ke internet untuk kembali ke mode online");

inline constexpr char kBookGridContext[] = "lorevane::BookGridView";
inline constexpr char kGridName[] = QT_TRANSLATE_NOOP("lorevane::BookGridView", "Buku Pinjaman");
// Followed by the loan's due date.
inline constexpr char kDueDate[] = QT_TRANSLATE_NOOP("lorevane::BookGridView", "Batas kembali: ");
// How long a loan has left (three days or fewer), and that it has ended; %1: days.
inline constexpr char kDaysLeft[] = QT_TRANSLATE_NOOP("lorevane::BookGridView", "Sisa %1 hari");
inline constexpr char kEndsToday[] = QT_TRANSLATE_NOOP("lorevane::BookGridView", "Berakhir hari ini");
inline constexpr char kLoanEnded[] = QT_TRANSLATE_NOOP("lorevane::BookGridView", "Masa pinjam berakhir");
// A book whose loan has ended is not opened (the shelf), and a viewer open on it closes (the shell).
inline constexpr char kShelfPageContext[] = "lorevane::ShelfPage";
inline constexpr char kLoanEndedNotice[] =
    QT_TRANSLATE_NOOP("lorevane::ShelfPage", "Masa pinjam buku ini sudah berakhir.");
// A book's place in the shelf, read out by screen readers: "1 dari 3".
inline constexpr char kPlaceInShelf[] = QT_TRANSLATE_NOOP("lorevane::BookGridView", "%1 dari %2");

// Followed by the book's title.
inline constexpr char kDownloadFailed[] = QT_TRANSLATE_NOOP("lorevane::LorevaneApp", "Gagal mengunduh: ");
inline constexpr char kLinkSignInRefused[] = QT_TRANSLATE_NOOP(
    "lorevane::LorevaneApp", "Tautan masuk tidak diterima oleh perpustakaan. Buku di perangkat ini "
                             "tidak diubah.");
inline constexpr char kOtherReaderContext[] = "lorevane::LorevaneApp";
inline constexpr char kOtherReaderTitle[] = QT_TRANSLATE_NOOP("lorevane::LorevaneApp", "Pembaca lain");
inline constexpr char kOtherReaderText[] =
    QT_TRANSLATE_NOOP("lorevane::LorevaneApp",
                      "Masuk sebagai pembaca lain? Buku yang tersimpan di perangkat ini akan dihapus.");
// %1: the incoming reader's user code.
inline constexpr char kOtherReaderNamedText[] =
    QT_TRANSLATE_NOOP("lorevane::LorevaneApp",
                      "Masuk sebagai pembaca lain (%1)? Buku yang tersimpan di perangkat ini akan dihapus.");
inline constexpr char kOtherReaderYes[] = QT_TRANSLATE_NOOP("lorevane::LorevaneApp", "Ya");
inline constexpr char kOtherReaderCancel[] = QT_TRANSLATE_NOOP("lorevane::LorevaneApp", "Batal");

inline constexpr char kDownloadsName[] = QT_TRANSLATE_NOOP("lorevane::DownloadIndicator", "Unduhan buku");
inline constexpr char kDownloading[] =
    QT_TRANSLATE_NOOP("lorevane::DownloadIndicator", "Mengunduh %1 dari %2 buku");

inline constexpr char kBack[] = QT_TRANSLATE_NOOP("lorevane::TitleBar", "Back");
inline constexpr char kReturnOnline[] =
    QT_TRANSLATE_NOOP("lorevane::TitleBar", "Klik disini untuk kembali mode Online");

inline constexpr char kExitConfirmationContext[] = "lorevane::ExitConfirmation";
inline constexpr char kExitTitle[] = QT_TRANSLATE_NOOP("lorevane::ExitConfirmation", "Keluar");
inline constexpr char kExitText[] =
    QT_TRANSLATE_NOOP("lorevane::ExitConfirmation", "Anda yakin ingin keluar?");
inline constexpr char kExitNo[] = QT_TRANSLATE_NOOP("lorevane::ExitConfirmation", "Tidak");
inline constexpr char kExitYes[] = QT_TRANSLATE_NOOP("lorevane::ExitConfirmation", "Ya");

// What a sign-out or a change of reader left behind, and a credential store that cannot keep the token.
inline constexpr char kReaderNoticesContext[] = "lorevane::ReaderNotices";
inline constexpr char kTokenLeftBooksGone[] = QT_TRANSLATE_NOOP(
    "lorevane::ReaderNotices",
    "Token masuk belum dapat dihapus dari penyimpanan kunci. Semua buku sudah dihapus; token akan "
    "dihapus saat aplikasi dibuka lagi.");
inline constexpr char kSignedOut[] = QT_TRANSLATE_NOOP("lorevane::ReaderNotices", "Anda sudah keluar.");
inline constexpr char kTokenLeft[] =
    QT_TRANSLATE_NOOP("lorevane::ReaderNotices", "Token masuk belum dapat dihapus dari penyimpanan kunci.");
inline constexpr char kBooksAndSiteDataLeft[] =
    QT_TRANSLATE_NOOP("lorevane::ReaderNotices", "Sebagian buku dan data situs belum dapat dihapus");
inline constexpr char kBooksLeft[] =
    QT_TRANSLATE_NOOP("lorevane::ReaderNotices", "Sebagian buku belum dapat dihapus");
inline constexpr char kSiteDataLeft[] = QT_TRANSLATE_NOOP(
    "lorevane::ReaderNotices", "Semua buku sudah dihapus, tetapi data situs belum dapat dihapus");
inline constexpr char kWipeRetried[] =
    QT_TRANSLATE_NOOP("lorevane::ReaderNotices", "; penghapusan diulang saat aplikasi dibuka lagi.");
inline constexpr char kCredentialStoreMissing[] = QT_TRANSLATE_NOOP(
    "lorevane::ReaderNotices",
    "Data masuk tidak dapat disimpan: layanan penyimpanan kunci (Secret Service) tidak tersedia di "
    "perangkat ini.");
// Read aloud's buttons (ReadAloudControls): their names and tips, the paces, and why they are disabled.
inline constexpr char kReadAloud[] = QT_TRANSLATE_NOOP("lorevane::ReadAloudControls", "Bacakan");
inline constexpr char kPauseReading[] = QT_TRANSLATE_NOOP("lorevane::ReadAloudControls", "Jeda bacakan");
inline constexpr char kResumeReading[] =
    QT_TRANSLATE_NOOP("lorevane::ReadAloudControls", "Lanjutkan bacakan");
inline constexpr char kStopReading[] = QT_TRANSLATE_NOOP("lorevane::ReadAloudControls", "Hentikan bacakan");
inline constexpr char kReadingPace[] = QT_TRANSLATE_NOOP("lorevane::ReadAloudControls", "Kecepatan bacakan");
// Followed by the pace's name.
inline constexpr char kReadingPaceIs[] =
    QT_TRANSLATE_NOOP("lorevane::ReadAloudControls", "Kecepatan bacakan: %1");
inline constexpr char kPaceSlowest[] = QT_TRANSLATE_NOOP("lorevane::ReadAloudControls", "Sangat lambat");
inline constexpr char kPaceSlow[] = QT_TRANSLATE_NOOP("lorevane::ReadAloudControls", "Lambat");
inline constexpr char kPaceNormal[] = QT_TRANSLATE_NOOP("lorevane::ReadAloudControls", "Normal");
inline constexpr char kPaceFast[] = QT_TRANSLATE_NOOP("lorevane::ReadAloudControls", "Cepat");
inline constexpr char kPaceFastest[] = QT_TRANSLATE_NOOP("lorevane::ReadAloudControls", "Sangat cepat");
inline constexpr char kPreparingSpeech[] =
    QT_TRANSLATE_NOOP("lorevane::ReadAloudControls", "Bacakan: menyiapkan mesin suara…");
inline constexpr char kNoSpeechEngine[] = QT_TRANSLATE_NOOP(
    "lorevane::ReadAloudControls", "Bacakan tidak tersedia: tidak ada mesin suara di perangkat ini");
inline constexpr char kNoIndonesianVoice[] =
    QT_TRANSLATE_NOOP("lorevane::ReadAloudControls",
                      "Bacakan tidak tersedia: tidak ada suara berbahasa Indonesia di perangkat ini");

// The reader. PdfViewerScreen's title bar and messages:
inline constexpr char kFindInBook[] = QT_TRANSLATE_NOOP("lorevane::PdfViewerScreen", "Cari di buku");
inline constexpr char kOutlineButton[] = QT_TRANSLATE_NOOP("lorevane::PdfViewerScreen", "Daftar isi");
inline constexpr char kNightMode[] = QT_TRANSLATE_NOOP("lorevane::PdfViewerScreen", "Mode malam");
// Followed by what went wrong.
inline constexpr char kViewerError[] = QT_TRANSLATE_NOOP("lorevane::PdfViewerScreen", "Error: ");
inline constexpr char kViewerGoOnlineFirst[] = QT_TRANSLATE_NOOP(
    "lorevane::PdfViewerScreen", "Pastikan terhubung ke internet untuk kembali ke mode online");

// Where the reader is, in the title bar (PdfPageSelector); the first is also the pages' accessible name.
inline constexpr char kPageOfPages[] = QT_TRANSLATE_NOOP("lorevane::PdfPageSelector", "Halaman %1 dari %2");
inline constexpr char kGoToPage[] = QT_TRANSLATE_NOOP("lorevane::PdfPageSelector", "Ke halaman");

// The find bar (PdfFindBar). Its name and its field's are the text of the viewer's find button.
inline constexpr char kFindBarName[] = QT_TRANSLATE_NOOP("lorevane::PdfFindBar", "Cari di buku");
inline constexpr char kPreviousMatch[] = QT_TRANSLATE_NOOP("lorevane::PdfFindBar", "Hasil sebelumnya");
inline constexpr char kNextMatch[] = QT_TRANSLATE_NOOP("lorevane::PdfFindBar", "Hasil berikutnya");
inline constexpr char kCloseFind[] = QT_TRANSLATE_NOOP("lorevane::PdfFindBar", "Tutup pencarian");
// Match counts: the first when the search stopped at its cap.
inline constexpr char kMatchesCapped[] = QT_TRANSLATE_NOOP("lorevane::PdfFindBar", "%1+ hasil");
inline constexpr char kMatches[] = QT_TRANSLATE_NOOP("lorevane::PdfFindBar", "%1 hasil");
inline constexpr char kNotFound[] = QT_TRANSLATE_NOOP("lorevane::PdfFindBar", "Tidak ditemukan");
inline constexpr char kSearching[] = QT_TRANSLATE_NOOP("lorevane::PdfFindBar", "Mencari…");
// The name of the find field's clear button, and of the results while there are none.
inline constexpr char kClearSearch[] = QT_TRANSLATE_NOOP("lorevane::PdfFindBar", "Hapus teks pencarian");
inline constexpr char kSearchResultsName[] = QT_TRANSLATE_NOOP("lorevane::PdfFindBar", "Hasil pencarian");

// The page view (PdfReaderView).
inline constexpr char kDamagedPdf[] =
    QT_TRANSLATE_NOOP("lorevane::PdfReaderView", "Berkas PDF ini rusak dan tidak dapat ditampilkan.");
inline constexpr char kOutsideLinkNotOpened[] =
    QT_TRANSLATE_NOOP("lorevane::PdfReaderView", "Tautan ke luar buku tidak dibuka: %1");
inline constexpr char kCopy[] = QT_TRANSLATE_NOOP("lorevane::PdfReaderView", "Salin");
inline constexpr char kZoomIn[] = QT_TRANSLATE_NOOP("lorevane::PdfReaderView", "Perbesar");
inline constexpr char kZoomOut[] = QT_TRANSLATE_NOOP("lorevane::PdfReaderView", "Perkecil");

// The outline panel (PdfOutlinePanel and its model).
inline constexpr char kOutlineEntry[] = QT_TRANSLATE_NOOP("lorevane::PdfOutlinePanel", "%1 (halaman %2)");
inline constexpr char kOutlinePage[] = QT_TRANSLATE_NOOP("lorevane::PdfOutlinePanel", "Halaman %1");
inline constexpr char kOutlineCurrent[] = QT_TRANSLATE_NOOP("lorevane::PdfOutlinePanel", "sedang dibaca");
inline constexpr char kOutlineHeading[] = QT_TRANSLATE_NOOP("lorevane::PdfOutlinePanel", "Daftar isi");
inline constexpr char kOutlineTree[] = QT_TRANSLATE_NOOP("lorevane::PdfOutlinePanel", "Daftar isi buku");
} // namespace texts

// Object names (tests find widgets by them; the style sheets name some).
namespace objects {
inline constexpr QLatin1String kBrowser{"customInAppBrowser"};
inline constexpr QLatin1String kBrowserProgress{"browserProgress"};
inline constexpr QLatin1String kBrowserWebView{"browserWebView"};
inline constexpr QLatin1String kBookGrid{"bookGrid"};
inline constexpr QLatin1String kShelfBusyView{"busyView"};
inline constexpr QLatin1String kShelfPage{"localPdfListPage"};
inline constexpr QLatin1String kShelfBody{"bookshelfBody"};
inline constexpr QLatin1String kShelfEmptyText{"emptyText"};
inline constexpr QLatin1String kHomePage{"homePage"};
inline constexpr QLatin1String kRootApplication{"myApp"};
inline constexpr QLatin1String kBusyIndicator{"busyIndicator"};
inline constexpr QLatin1String kChoiceDialog{"choiceDialog"};
inline constexpr QLatin1String kDialogTitle{"dialogTitle"};
inline constexpr QLatin1String kDialogText{"dialogText"};
inline constexpr QLatin1String kDownloadIndicator{"downloadIndicator"};
inline constexpr QLatin1String kNotice{"notice"};
inline constexpr QLatin1String kTitleBar{"titleBar"};
inline constexpr QLatin1String kBackButton{"backButton"};
inline constexpr QLatin1String kTitleText{"titleText"};
inline constexpr QLatin1String kReturnOnlineButton{"returnOnlineButton"};
inline constexpr QLatin1String kReadAloudButton{"readAloudButton"};
inline constexpr QLatin1String kReadAloudStopButton{"readAloudStopButton"};
inline constexpr QLatin1String kReadAloudPaceButton{"readAloudPaceButton"};
inline constexpr QLatin1String kViewer{"pdfViewerPage"};
inline constexpr QLatin1String kGoToPage{"goToPage"};
inline constexpr QLatin1String kPageIndicator{"pageIndicator"};
inline constexpr QLatin1String kFindButton{"findButton"};
inline constexpr QLatin1String kOutlineButton{"outlineButton"};
inline constexpr QLatin1String kNightModeButton{"nightModeButton"};
inline constexpr QLatin1String kViewerErrorText{"viewerErrorText"};
inline constexpr QLatin1String kReaderArea{"readerArea"};
inline constexpr QLatin1String kSearchBar{"searchBar"};
inline constexpr QLatin1String kSearchField{"searchField"};
inline constexpr QLatin1String kSearchResults{"searchResults"};
inline constexpr QLatin1String kSearchPrevious{"searchPrevious"};
inline constexpr QLatin1String kSearchNext{"searchNext"};
inline constexpr QLatin1String kSearchClose{"searchClose"};
inline constexpr QLatin1String kReaderView{"pdfReaderView"};
inline constexpr QLatin1String kReaderErrorText{"pdfErrorText"};
inline constexpr QLatin1String kOutlinePanel{"outlinePanel"};
inline constexpr QLatin1String kOutlineHeading{"outlineHeading"};
inline constexpr QLatin1String kOutlineTree{"outlineTree"};
} // namespace objects

// Log lines, and the pieces that go into them.
namespace log {
// lorevane.browser
inline constexpr QLatin1String kUnaskedSignInOrOut{
    "A sign-in or sign-out address that no library page asked for is left alone"};
inline constexpr QLatin1String kWebSignInDeclined{
    "Sign-in of another reader declined: the books on this computer stay"};
// The line above, then why: "%1 (%2)".
inline constexpr QLatin1String kRefusedSignInOrOut{"%1 (%2)"};
inline constexpr QLatin1String kProbeFailed{"Connectivity probe failed: "};
inline constexpr QLatin1String kWebViewUnavailable{"Web view unavailable: "};
inline constexpr QLatin1String kHandleUrl{"handle url: "};
// The first is followed by "true" or "false", the second by the parameter's value or "null".
inline constexpr QLatin1String kPathEndsWithBookshelf{"uri.path.endsWith('/bookshelf') "};
inline constexpr QLatin1String kDownloadedBooksParam{"uri.queryParameters['downloaded_books'] "};
inline constexpr QLatin1String kNotBookshelf{"handle url: not bookshelf or already have downloaded_books"};
inline constexpr QLatin1String kForeignBookshelf{
    "handle url: a bookshelf that is not the library's is left alone"};
inline constexpr QLatin1String kNoDownloadedBooks{"handle url: downloaded books empty"};
inline constexpr QLatin1String kRedirectingToBookshelf{"Redirecting to bookshelf with downloaded books: "};
inline constexpr QLatin1String kDownloadedBooksError{"Error adding downloaded books parameter: "};
inline constexpr QLatin1String kTokenNotStored{"Error storing token: "};
inline constexpr QLatin1String kBorrowStartsRun{"Starting initial download due to is_borrow parameter"};
inline constexpr QLatin1String kCaptureBlocked{"Screenshot prevention enabled for reader page"};
inline constexpr QLatin1String kCaptureAllowed{"Screenshot prevention disabled"};

// lorevane.web: a page's console message, its level, text, source and line.
inline constexpr QLatin1String kConsoleMessage{"console %1: %2 (%3:%4)"};
inline constexpr char kConsoleInfo[] = "info";
inline constexpr char kConsoleWarning[] = "warning";
inline constexpr char kConsoleError[] = "error";

// lorevane.viewer
inline constexpr QLatin1String kCoverTooLarge{"DEBUG__Cover image too large to show (%1 x %2 pixels): %3"};
inline constexpr QLatin1String kListNotRead{"Error reading downloaded books: "};
// Read aloud: what it does, never what it reads. The page is counted from 1.
inline constexpr QLatin1String kReadAloudStarted{"Read aloud started at page %1"};
inline constexpr QLatin1String kReadAloudPaused{"Read aloud paused"};
inline constexpr QLatin1String kReadAloudResumed{"Read aloud resumed"};
inline constexpr QLatin1String kReadAloudStopped{"Read aloud stopped"};
inline constexpr QLatin1String kReadAloudFinished{"Read aloud finished at the end of the book"};
// Followed by one of the reasons below.
inline constexpr QLatin1String kReadAloudStoppedBecause{"Read aloud stopped: %1"};
inline constexpr char kSpeechFailed[] = "the speech engine failed";
inline constexpr char kSpeechTakenOver[] = "the speech engine was taken over";
inline constexpr char kSpeechUnavailable[] = "the speech engine is not available";
// Followed by the engine's reason (core/ports/speech_engine.h).
inline constexpr QLatin1String kReadAloudUnavailable{"Read aloud is not available: %1"};
inline constexpr QLatin1String kViewerCaptureBlocked{"Screenshot prevention enabled for PDF viewer"};

// lorevane.shell and lorevane.deeplink
inline constexpr QLatin1String kIdleSignOut{
    "Shared computer: the reader is signed out after %1 minutes without input"};
inline constexpr QLatin1String kSigningOut{"Signing the reader out for the next one"};
inline constexpr QLatin1String kCredentialStoreUnavailable{"The credential store is unavailable: "};
inline constexpr QLatin1String kTokensNotDecoded{"Error decoding tokens: "};
// Followed by one of the three pages.
inline constexpr QLatin1String kDeepLinkOpens{"Deep link opens "};
inline constexpr char kSignInPage[] = "the sign-in page";
inline constexpr char kAutoSignInPage[] = "the automatic sign-in";
inline constexpr char kReaderPage[] = "the reader page";
inline constexpr QLatin1String kLinkSignInRefused{"Deep link sign-in refused by the library: "};
inline constexpr QLatin1String kLinkSignInDeclined{"Deep link sign-in declined by the reader"};
// A service the host could not provide: its package, then the error.
inline constexpr QLatin1String kServiceFailed{
    "`%1` threw an error: %2. The app may not function as expected until you remove "
    "this component from the build's package manifest."};
inline constexpr char kWebViewPackage[] = "lorevane_webview";
inline constexpr char kDirectoriesPackage[] = "lorevane_directories";
inline constexpr char kPreferencesPackage[] = "lorevane_preferences";
} // namespace log

// Error texts.
namespace error {
// PlatformException messages of a service the app was not given, named below.
inline constexpr QLatin1String kNoImplementation{"No implementation found for %1"};
inline constexpr QLatin1String kNotRegisteredCode{"not-registered"};
inline constexpr QLatin1String kNotRegistered{"the host registered no %1"};
inline constexpr char kSecureStore[] = "the secure store";
inline constexpr char kPreferences[] = "the preferences store";
inline constexpr char kDirectories[] = "the application directories";
inline constexpr char kCaptureGuard[] = "screen-capture prevention";
inline constexpr char kResolver[] = "name resolution";
inline constexpr char kBookRuns[] = "the book runs";
inline constexpr char kNavigator[] = "the navigator";
inline constexpr char kReaderSession[] = "the reader's session";
inline constexpr char kWebView[] = "the web view";
inline constexpr char kHostWebView[] = "web view";
inline constexpr char kHostDirectories[] = "application directories";
inline constexpr char kHostPreferences[] = "preferences store";

inline constexpr QLatin1String kBrowserOffStack{"The offline bookshelf needs a page stack"};
inline constexpr QLatin1String kShelfOffStack{"The bookshelf is not on a page stack"};
inline constexpr QLatin1String kViewerOffStack{"The viewer is not on a page stack"};
inline constexpr QLatin1String kNoTokenDecoder{"no token decoder"};
inline constexpr QLatin1String kNoTokenCheck{"no way to ask the library"};
} // namespace error

} // namespace lorevane::pinned::app
