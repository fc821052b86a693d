// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringView>

// The core's texts that something outside the code relies on byte for byte: what the library's web
// application and API read and answer, what the credential store, the preferences and the documents directory
// keep, the desktop's links, the machine policy, and the log lines and error texts that logs and tests match.
// They are gathered here so that renaming code never changes one by accident: change one only together with
// whoever reads it. A constant is a QLatin1String where the code wants a QString, a char array where it wants
// a C string.
namespace lorevane::pinned {

// Keys in the OS credential store, and the error codes its failures carry (the app tells a missing entry
// from a store that fails by them).
namespace securestore {
inline constexpr QLatin1String kAuthTokenKey{"auth_token"};
// Followed by the book's content code.
inline constexpr QLatin1String kEncryptKeyPrefix{"encrypt_key_"};
inline constexpr QLatin1String kEncryptIvPrefix{"encrypt_iv_"};

inline constexpr QLatin1String kNoError{"NoError"};
inline constexpr QLatin1String kEntryNotFound{"EntryNotFound"};
inline constexpr QLatin1String kCouldNotDeleteEntry{"CouldNotDeleteEntry"};
inline constexpr QLatin1String kAccessDeniedByUser{"AccessDeniedByUser"};
inline constexpr QLatin1String kAccessDenied{"AccessDenied"};
inline constexpr QLatin1String kNoBackendAvailable{"NoBackendAvailable"};
inline constexpr QLatin1String kNotImplemented{"NotImplemented"};
inline constexpr QLatin1String kOtherError{"OtherError"};
} // namespace securestore

// Keys and values in the preferences.
namespace prefs {
inline constexpr QLatin1String kDownloadedBooksKey{"downloaded_books_data"};
inline constexpr QLatin1String kBooksOwnerKey{"downloaded_books_owner"};
inline constexpr QLatin1String kWipePendingKey{"wipe_pending"};
inline constexpr QLatin1String kWipePendingMark{"1"};
// Followed by the book's content code; the value is a JSON object of the three members below.
inline constexpr QLatin1String kReadingPositionPrefix{"reading_position_"};
inline constexpr char kPositionPage[] = "page";
inline constexpr char kPositionOffset[] = "offset";
inline constexpr char kPositionZoom[] = "zoom";
// The reader's night mode, "1" on and "0" off.
inline constexpr QLatin1String kNightReadingKey{"night_reading"};
inline constexpr QLatin1String kNightReadingOn{"1"};
inline constexpr QLatin1String kNightReadingOff{"0"};
// The latest time the client has trusted (ISO 8601, UTC), so that a clock set back reopens no ended loan.
inline constexpr QLatin1String kTrustedTimeKey{"loan_trusted_time"};
// Followed by the book's content code; the value is the library's date (yyyy-MM-dd) of the last reminder.
inline constexpr QLatin1String kLoanRemindedPrefix{"loan_reminded_"};
} // namespace prefs

// Names in the documents directory, and what a kept book index is keyed with.
namespace files {
inline constexpr QLatin1String kBookSuffix{".enc"};
inline constexpr QLatin1String kIndexSuffix{".idx"};
inline constexpr QLatin1String kCoverSuffix{".jpg"};
// The decrypted copies earlier versions left beside their books.
inline constexpr QLatin1String kDecryptedCopySuffix{".pdf"};
inline constexpr QLatin1String kCoversDirectory{"/covers"};
inline constexpr QLatin1String kStoreLockFile{"/.store.lock"};
// A file being written atomically: the target's path, a dot, 12 hex digits, ".part".
inline constexpr QLatin1String kTemporaryFileName{"%1.%2.part"};
inline constexpr QLatin1String kTemporaryFileGlob{"*.part"};
inline constexpr QLatin1String kTemporaryFilePattern{"^.*\\.[0-9a-f]{12}\\.part$"};
inline constexpr char kIndexEncryptionLabel[] = "lorevane book index: encryption";
inline constexpr char kIndexAuthenticationLabel[] = "lorevane book index: authentication";
} // namespace files

// The library's web application and API: paths, query parameters, headers and the members of its answers.
namespace library {
inline constexpr QLatin1String kWebAppPath{"/webapp/public"};
inline constexpr QLatin1String kWebAppHomePath{"/webapp/public/"};
inline constexpr QLatin1String kReaderPath{"/reader/"};
inline constexpr QLatin1String kApiPath{"/api25/public/"};
inline constexpr QLatin1String kStartQuery{"/?os=macos&platform=desktop"};
inline constexpr QLatin1String kPlatformParam{"platform"};
inline constexpr QLatin1String kPlatformDesktop{"desktop"};
inline constexpr QLatin1String kOsParam{"os"};
inline constexpr QLatin1String kOsMacos{"macos"};
inline constexpr QLatin1String kBookshelfPathEnd{"/bookshelf"};
inline constexpr QLatin1String kDownloadedBooksParam{"downloaded_books"};
inline constexpr QLatin1String kTokenParam{"token"};
inline constexpr QLatin1String kBorrowParam{"is_borrow"};
inline constexpr QLatin1String kBorrowParamSet{"1"};
inline constexpr QLatin1String kReaderPathPart{"/reader"};
inline constexpr QLatin1String kSignOutPathPart{"/logout"};
// The addresses a deep link opens: sign-in, automatic sign-in (with the reader's address, page 0, as its
// target) and the reader at page 0.
inline constexpr QLatin1String kSignInPath{"/login?key="};
inline constexpr QLatin1String kAutoSignInPath{"/autoSignin?key="};
inline constexpr QLatin1String kAutoSignInTokenParam{"&auth_token="};
inline constexpr QLatin1String kAutoSignInTargetParam{"&targetUrl="};
inline constexpr QLatin1String kAutoSignInTargetPage{"%2F0"};
inline constexpr QLatin1String kReaderFirstPage{"/0?key="};

inline constexpr QLatin1String kBorrowListPath{"api/borrow-list"};
inline constexpr QLatin1String kReadContentPath{"api/read-content/"};
inline constexpr QLatin1String kGetContentPath{"api/get-content/"};
inline constexpr char kAuthorizationHeader[] = "Authorization";
inline constexpr QLatin1String kBearerPrefix{"Bearer "};
inline constexpr char kUuidHeader[] = "uuid";
inline constexpr char kUid2Header[] = "uid2";
inline constexpr char kUidHeader[] = "uid";
inline constexpr char kAcceptEncodingHeader[] = "Accept-Encoding";
inline constexpr char kIdentityEncoding[] = "identity";
inline constexpr char kContentEncodingHeader[] = "Content-Encoding";

// Members of the answers (the borrow list and the read token) and of a sign-in token's payload
// (data.user.code).
inline constexpr char kAnswerCode[] = "code";
inline constexpr char kAnswerMessage[] = "message";
inline constexpr char kAnswerData[] = "data";
inline constexpr char kBorrowList[] = "borrow_list";
inline constexpr char kReadToken[] = "token";
inline constexpr char kTokenData[] = "data";
inline constexpr char kTokenUser[] = "user";
inline constexpr char kTokenUserCode[] = "code";
} // namespace library

// The members of a borrowed item, as the library sends them and as the downloaded-books list keeps them.
namespace borrowitem {
inline constexpr char kContentCode[] = "content_code";
inline constexpr char kLoanDate[] = "loan_date";
inline constexpr char kReturningDate[] = "returning_date";
inline constexpr char kLoanDateFormatted[] = "loan_date_formatted";
inline constexpr char kReturningDateFormatted[] = "returning_date_formatted";
inline constexpr char kCover[] = "cover";
inline constexpr char kTitle[] = "title";
inline constexpr char kSynopsis[] = "synopsis";
inline constexpr char kYear[] = "year";
inline constexpr char kIsbn[] = "isbn";
inline constexpr char kEisbn[] = "eisbn";
inline constexpr char kTypeCode[] = "type_code";
inline constexpr char kSubTypeCode[] = "sub_type_code";
inline constexpr char kCategoryCode[] = "category_code";
inline constexpr char kSubCategoryCode[] = "sub_category_code";
inline constexpr char kAuthorCode[] = "author_code";
inline constexpr char kPublisherCode[] = "publisher_code";
inline constexpr char kAuthor[] = "author";
inline constexpr char kPublisher[] = "publisher";
inline constexpr char kType[] = "type";
inline constexpr char kSubType[] = "sub_type";
inline constexpr char kCategory[] = "category";
inline constexpr char kSubCategory[] = "sub_category";
} // namespace borrowitem

// lorevane://baca?content=<code>[&token=<JWT>]; the web page writes a missing token as "null".
namespace deeplink {
inline constexpr QLatin1String kScheme{"lorevane"};
inline constexpr QLatin1String kHost{"baca"};
inline constexpr QLatin1String kContentParam{"content"};
inline constexpr QLatin1String kTokenParam{"token"};
inline constexpr QLatin1String kNoToken{"null"};
} // namespace deeplink

// The shared-computer policy IT staff set for the whole machine.
namespace policy {
inline constexpr QLatin1String kLinuxFile{"/etc/xdg/Lorevane/Lorevane.conf"};
inline constexpr QLatin1String kOrganization{"Lorevane"};
inline constexpr QLatin1String kApplication{"Lorevane"};
inline constexpr QLatin1String kGroup{"shared_computer"};
inline constexpr QLatin1String kEnabledKey{"enabled"};
inline constexpr QLatin1String kEnabledTrue{"true"};
inline constexpr QLatin1String kIdleMinutesKey{"idle_minutes"};
} // namespace policy

// Logging categories (QT_LOGGING_RULES names them) and the rule a release build starts with.
namespace logcat {
inline constexpr char kShell[] = "lorevane.shell";
inline constexpr char kBrowser[] = "lorevane.browser";
inline constexpr char kApi[] = "lorevane.api";
inline constexpr char kStore[] = "lorevane.store";
inline constexpr char kSync[] = "lorevane.sync";
inline constexpr char kDeepLink[] = "lorevane.deeplink";
inline constexpr char kViewer[] = "lorevane.viewer";
inline constexpr char kHost[] = "lorevane.host";
inline constexpr char kWeb[] = "lorevane.web";
inline constexpr QLatin1String kReleaseRules{"lorevane.*.debug=false"};
} // namespace logcat

// Log lines, and the pieces that go into them.
namespace log {
// What a secret is replaced with.
inline constexpr char kMask[] = "***";
inline constexpr QLatin1String kUncaughtAsyncError{"Uncaught asynchronous error: "};
inline constexpr QLatin1String kDeepLinkParseError{"Error parsing deep link: "};
// Qt 6.4's PDF search warning that quotes a book's text (dropped by the message handler).
inline constexpr QLatin1String kQtSearchWarningStart{"search string "};
inline constexpr QLatin1String kQtSearchWarningContext{" not found in context "};

// lorevane.api: one request, its redirects and its answer or failure.
inline constexpr QLatin1String kHeaderLine{" %1: %2"};
inline constexpr QLatin1String kRequest{"--> %1 %2"};
inline constexpr QLatin1String kMethodGet{"GET"};
inline constexpr QLatin1String kResponseType{"responseType: "};
inline constexpr QLatin1String kTypeJson{"json"};
inline constexpr QLatin1String kTypeText{"text"};
inline constexpr QLatin1String kTypeBytes{"bytes"};
inline constexpr QLatin1String kTypeStream{"stream"};
inline constexpr QLatin1String kFollowRedirects{"followRedirects: true, maxRedirects: %1"};
inline constexpr QLatin1String kPersistentConnection{"persistentConnection: true"};
inline constexpr QLatin1String kTimeouts{"connectTimeout: none, sendTimeout: none, receiveTimeout: none"};
inline constexpr QLatin1String kInactivityLimit{"inactivityLimit: %1 ms"};
inline constexpr QLatin1String kExtra{"extra: {}"};
inline constexpr QLatin1String kHeaders{"headers:"};
inline constexpr QLatin1String kNoRequestBody{"body: (none)"};
inline constexpr QLatin1String kRedirect{"redirect: %1 to %2%3"};
inline constexpr QLatin1String kRedirectWithoutBaseHeaders{" (other origin: base headers not sent)"};
inline constexpr QLatin1String kStatusCode{"statusCode: %1"};
inline constexpr QLatin1String kFinalAddress{"finalAddress: "};
inline constexpr QLatin1String kBody{"body:"};
inline constexpr QLatin1String kResponse{"<-- %1 %2"};
inline constexpr QLatin1String kFailure{"<-- failed %1 %2"};
inline constexpr QLatin1String kFailureError{"error: "};
inline constexpr QLatin1String kStreamedBody{"(%1 bytes, handed to the consumer as they arrived)"};
inline constexpr QLatin1String kEmptyBody{"(empty)"};
inline constexpr QLatin1String kBytesBody{"(%1 bytes)"};
inline constexpr QLatin1String kBodyOverLimit{"(%1 bytes, above the %2-byte log limit)"};

// lorevane.sync: a synchronisation run.
inline constexpr QLatin1String kDownloadManagerError{"DEBUG__Error in download manager: "};
inline constexpr QLatin1String kSignOutPending{"DEBUG__A sign-out is pending; no run starts"};
inline constexpr QLatin1String kStoreBusy{
    "DEBUG__Another process is writing the book store; this run is skipped"};
inline constexpr QLatin1String kListDamagedRebuilding{
    "DEBUG__Stored downloaded books list is damaged; rebuilding it: "};
inline constexpr QLatin1String kGetBorrowResponse{"DEBUG__get borrw response"};
inline constexpr QLatin1String kCoverExists{"cover exist: "};
inline constexpr QLatin1String kBookDownloaded{"book downloaded: "};
// Followed by the content code, ": " and the error.
inline constexpr QLatin1String kIndexingError{"DEBUG__Error indexing book "};
inline constexpr QLatin1String kDownloadError{"DEBUG__Error downloading book "};
inline constexpr QLatin1String kCoverError{"DEBUG__Error downloading cover "};
inline constexpr QLatin1String kRemovalError{"DEBUG__Error removing book "};
inline constexpr QLatin1String kStoreStillBusy{
    "DEBUG__Another process still holds the book store; clearing it all the same"};
inline constexpr QLatin1String kListDamagedClearing{
    "DEBUG__Stored downloaded books list is damaged; clearing by its codes: "};

// Loans that end. %1: the content code; %2: the returning_date text as the library sent it.
inline constexpr QLatin1String kLoanEndUnreadable{
    "DEBUG__Loan of %1 has no readable end (returning_date \"%2\"); it is never closed offline"};
inline constexpr QLatin1String kLoanEndedRemoving{"DEBUG__Loan of %1 has ended; removing the book"};
inline constexpr QLatin1String kLoanEndedNotDownloaded{
    "DEBUG__Loan of %1 has ended; the library still lists it, and it is not downloaded"};
inline constexpr QLatin1String kLoanReminded{"DEBUG__Reminded of the loan of %1, ending %2"};
inline constexpr QLatin1String kNoNotificationService{
    "DEBUG__No desktop notification service; loan reminders are not shown: "};
inline constexpr QLatin1String kNoRemindersOnSharedComputer{
    "DEBUG__Shared computer: no loan reminders (the next person is not the reader)"};

// A sign-out or a change of reader.
inline constexpr QLatin1String kTokenRemovalError{
    "Error removing the sign-in token; the books are wiped all the same: "};
inline constexpr QLatin1String kBooksRemovalError{"Error removing the books: "};
inline constexpr QLatin1String kWebDataRemovalError{"Error clearing the web data: "};
inline constexpr QLatin1String kFinishingSignOut{"Finishing a sign-out that was cut short"};
inline constexpr QLatin1String kReaderSwitch{
    "Another reader signs in; the previous reader's books and web data are wiped"};
inline constexpr QLatin1String kSharedComputerStart{
    "Shared computer: whatever the last session left of its reader is wiped before anything starts"};
inline constexpr QLatin1String kExitSignsOut{
    "Shared computer: the reader is signed out before the application ends"};
inline constexpr QLatin1String kExitWipeCutShort{
    "The sign-out did not finish before the application ended; the next start finishes it"};
} // namespace log

// Error texts: what they describe goes into the log lines above, and tests match them.
namespace error {
// The descriptions of the exception classes (Error::description()).
inline constexpr QLatin1String kException{"Exception: "};
inline constexpr QLatin1String kFormatException{"FormatException: "};
inline constexpr QLatin1String kFileSystemException{"FileSystemException: %1, path = '%2'"};
inline constexpr QLatin1String kPlatformException{"PlatformException(%1, %2)"};
inline constexpr QLatin1String kSocketException{"SocketException: "};
inline constexpr QLatin1String kBadResponseException{
    "BadResponseException: The request returned status %1, uri = %2"};
inline constexpr QLatin1String kRequestException{"RequestException: %1, uri = %2"};
inline constexpr QLatin1String kUnknownError{"unknown error"};

// A service the app could not be given: the code and the messages of its PlatformException.
inline constexpr QLatin1String kChannelError{"channel-error"};
inline constexpr QLatin1String kNoBookStore{"No book store available"};

inline constexpr QLatin1String kInvalidAddress{"Invalid address: "};
inline constexpr QLatin1String kInvalidUri{"Invalid URI (%1 characters)"};
inline constexpr QLatin1String kDeepLinksClosed{"Bad state: Cannot add new events after calling close"};
inline constexpr QLatin1String kInvalidJsonAt{"Invalid JSON at byte %1"};
inline constexpr QLatin1String kInvalidJson{"Invalid JSON"};
inline constexpr QLatin1String kRandomSourceFailed{"The secure random source failed"};

// Sign-in tokens.
inline constexpr QLatin1String kInvalidToken{"Invalid token"};
inline constexpr QLatin1String kInvalidBase64Character{"Invalid character in Base64 data"};
inline constexpr QLatin1String kInvalidBase64Length{"Invalid Base64 length"};
inline constexpr QLatin1String kInvalidBase64{"Invalid Base64 data"};
inline constexpr QLatin1String kInvalidUtf8{"Invalid UTF-8 data"};

// The HTTP client.
inline constexpr QLatin1String kRequestCancelled{"The request was cancelled"};
inline constexpr QLatin1String kAnswerTooLarge{"The answer is larger than %1 bytes"};
inline constexpr QLatin1String kNothingReceived{"No data received for %1 ms"};
inline constexpr QLatin1String kRequestTooLong{"The request did not end within %1 ms"};
inline constexpr QLatin1String kNoHttpResponse{"The server sent no HTTP response"};
inline constexpr QLatin1String kBodyCutShort{"The body ended after %1 of %2 bytes"};
inline constexpr QLatin1String kBodyEncoded{"The body is sent with Content-Encoding \"%1\", not identity"};
inline constexpr QLatin1String kBadHeaderValue{"The value of header \"%1\" contains a line break or NUL"};
inline constexpr QLatin1String kNotHttpAddress{"Not an absolute http or https address"};
inline constexpr QLatin1String kTooManyRedirects{"More than %1 redirects"};
inline constexpr QLatin1String kRedirectToHttp{"Refused a redirect from https to http (%1)"};
inline constexpr QLatin1String kRedirectRefused{"Refused a redirect to %1"};

// The library's answers.
inline constexpr QLatin1String kLibraryApiClosed{"The book service was closed"};
inline constexpr QLatin1String kNotJsonObject{"%1 is not a JSON object"};
inline constexpr char kBorrowListAnswer[] = "The borrow list";
inline constexpr char kReadTokenAnswer[] = "The read-token answer";
inline constexpr QLatin1String kUnauthorized{"Unauthorized access"};
inline constexpr QLatin1String kReadTokenWithoutData{"The read-token answer has no \"data\" object"};
inline constexpr QStringView kReadTokenWithoutToken{
    u"The read-token answer has no text at \"data\" → \"token\""};
inline constexpr QLatin1String kHttpAddressRefused{"Refused an http address: the library is on https"};
// "<member>" must be <what it must be>, <what> must be a JSON object.
inline constexpr QLatin1String kMemberMustBe{"\"%1\" must be %2"};
inline constexpr QLatin1String kMustBeJsonObject{"%1 must be a JSON object"};
inline constexpr char kTextOrNull[] = "text or null";
inline constexpr char kIntegerOrNull[] = "an integer or null";
inline constexpr char kArray[] = "an array";
inline constexpr char kInteger[] = "an integer";
inline constexpr char kText[] = "text";
inline constexpr char kJsonObject[] = "a JSON object";
inline constexpr char kBorrowedItem[] = "a borrowed item";
inline constexpr char kBorrowListData[] = "\"data\"";
inline constexpr char kBorrowListWhole[] = "the borrow-list answer";
inline constexpr QLatin1String kListNotJson{"the downloaded-books list is not JSON: %1"};
inline constexpr QLatin1String kListNotArray{"the downloaded-books list must be a JSON array"};

// The book store.
inline constexpr QLatin1String kInvalidContentCode{"Invalid content code for a file name: \"%1\""};
inline constexpr QLatin1String kBeyondAnyBook{"The declared length of %1 bytes is beyond any book"};
inline constexpr QLatin1String kNoFreeSpace{"Not enough free space for the book: %1 MiB needed with the "
                                            "margin, %2 MiB free"};
inline constexpr QLatin1String kBookServiceGone{"the book service is gone"};
inline constexpr QLatin1String kDownloadCancelled{"the download was cancelled"};
inline constexpr QLatin1String kKeysNotFound{"Encryption keys not found for file: "};
inline constexpr QLatin1String kDownloadManagerGone{"the download manager is gone"};
inline constexpr QLatin1String kStoreCleared{"the book store was cleared during the run"};
inline constexpr QLatin1String kApplicationClosing{"the application is closing"};
inline constexpr QLatin1String kPreviousBooksRemain{"The previous reader's books could not all be removed"};
// A file operation and, in brackets, the system's reason.
inline constexpr QLatin1String kWithReason{"%1 (%2)"};
inline constexpr QLatin1String kCannotCreateFile{"Cannot create file"};
inline constexpr QLatin1String kCannotCreateDirectory{"Cannot create directory"};
inline constexpr QLatin1String kCannotWriteFile{"Cannot write file"};
inline constexpr QLatin1String kCannotWriteFileBecause{"Cannot write file (%1)"};
inline constexpr QLatin1String kCannotSyncFile{"Cannot sync file"};
inline constexpr QLatin1String kCannotReplaceFile{"Cannot replace file"};
inline constexpr QLatin1String kCannotSyncDirectory{"Cannot sync directory"};
inline constexpr QLatin1String kCannotSyncDirectoryBecause{"Cannot sync directory (%1)"};
inline constexpr QLatin1String kCannotOpenFile{"Cannot open file"};
inline constexpr QLatin1String kCannotOpenFileBecause{"Cannot open file (%1)"};
inline constexpr QLatin1String kCannotReadFileBecause{"Cannot read file (%1)"};
inline constexpr QLatin1String kFileEndedEarly{"Cannot read file (it ended before its %1 bytes)"};
inline constexpr QLatin1String kCannotDeleteFile{"Cannot delete file"};
inline constexpr QLatin1String kCannotDeleteFileBecause{"Cannot delete file (%1)"};
inline constexpr QLatin1String kCannotRenameFile{"Cannot rename file"};
inline constexpr QLatin1String kCipherSetUp{"The AES-256-CTR cipher could not be set up"};
inline constexpr QLatin1String kCipherFailed{"AES-256-CTR failed"};
inline constexpr QLatin1String kBookFileEmpty{"The encrypted book file is empty"};
inline constexpr QLatin1String kBookFileLength{
    "The encrypted book file's length (%1 bytes) is not a multiple of 16"};
inline constexpr QLatin1String kBookFilePadding{"The encrypted book file's padding is invalid"};
inline constexpr QLatin1String kWriterClosed{"The book file writer for %1 is closed"};
inline constexpr QLatin1String kRandomGeneratorFailed{"The secure random generator failed"};
// "key" or "IV".
inline constexpr QLatin1String kStoredKeyNotBase64{"The stored book %1 is not valid Base64"};
inline constexpr char kKeyName[] = "key";
inline constexpr char kIvName[] = "IV";
inline constexpr QLatin1String kKeySize{"A book key must be %1 bytes, not %2"};
inline constexpr QLatin1String kIvSize{"A book IV must be %1 bytes, not %2"};
} // namespace error

} // namespace lorevane::pinned
