// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/shell/lorevane_app.h"

#include "app/pinned_strings.h"
#include "app/shell/home_page.h"
#include "app/shell/idle_watch.h"
#include "app/shell/screen_navigator.h"
#include "app/ui/dialogs.h"
#include "app/ui/notice.h"
#include "app/ui/page.h"
#include "app/ui/page_stack.h"
#include "app/ui/reader_notices.h"
#include "core/async.h"
#include "core/async_mutex.h"
#include "core/capture_holds.h"
#include "core/loans/loan_watch.h"
#include "core/logging.h"
#include "core/masking.h"
#include "core/ports/preferences.h"
#include "core/ports/secure_store.h"
#include "core/ports/web_view_platform.h"
#include "core/secure_uuid.h"
#include "core/services/book_runs.h"
#include "core/services/deep_link_handler.h"
#include "core/services/reader_session.h"
#include "core/services/reader_wipe.h"
#include "core/store/store_layout.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace lorevane {

namespace {

QString describeRefusal(std::exception_ptr error) { return masking::maskText(describeError(error)); }

} // namespace

struct LorevaneAppState {
    explicit LorevaneAppState(AppContext c)
        : context(std::move(c))
    {
    }
    AppContext context;
    std::unique_ptr<BookRuns> runs;
    std::unique_ptr<LoanWatch> loanWatch;
    std::unique_ptr<ScreenNavigator> navigator;
    SecureStore* storage = nullptr;
    std::unique_ptr<DeepLinkHandler> deepLinkHandler;
    std::optional<QString> deepLinkUrl;
    // Links are handled one at a time: each reads the stored token that the one before may have replaced.
    std::shared_ptr<AsyncMutex> linkTurn = std::make_shared<AsyncMutex>();
    PageStack* stack = nullptr;
    QPointer<HomePage> home;
    std::unique_ptr<IdleWatch> idle;
    std::unique_ptr<CaptureHolds> captureHolds;
    std::unique_ptr<ReaderSession> session;
    bool signingOut = false;
    LifetimeGuard alive; // last: ends first
};

LorevaneApp::LorevaneApp(AppContext context, DeepLinkSource& deepLinks, QWidget* parent)
    : QWidget(parent)
    , m_state(std::make_unique<LorevaneAppState>(std::move(context)))
{
    setObjectName(pinned::app::objects::kRootApplication);
    LorevaneAppState& s = *m_state;
    s.context.servicesAlive = s.alive.lifetime();
    // The browser's reader pages and the viewer share the platform's one switch: it stays on while either wants it.
    if (s.context.captureGuard) {
        s.captureHolds = std::make_unique<CaptureHolds>(*s.context.captureGuard);
        s.context.captureGuard = s.captureHolds.get();
    }
    s.storage = s.context.secureStore;
    // Runs belong to the application, not to the screen that asks for one: every screen gets this one.
    s.runs = std::make_unique<BookRuns>(s.context.makeBookSync);
    s.context.bookRuns = s.runs.get();
    // Ended loans leave the computer and those ending soon are reminded of, except on a shared computer,
    // where the next person is not the reader.
    if (s.context.makeBookSync && s.context.trustedClock) {
        s.loanWatch = std::make_unique<LoanWatch>(s.context.makeBookSync, *s.context.trustedClock,
                                                  s.context.config.libraryZone(), s.context.preferences,
                                                  s.context.notifier, s.context.sharedComputer.enabled);
        s.context.loanWatch = s.loanWatch.get();
        // A run brings new records (a renewal, a new loan): they are looked at at once.
        connect(s.runs.get(), &BookRuns::runFinished, s.loanWatch.get(),
                [watch = s.loanWatch.get()] { startDetached(watch->look()); });
    }
    s.navigator = std::make_unique<ScreenNavigator>(s.context);
    s.context.navigator = s.navigator.get();
    if (WebViewPlatform* web = s.context.webView)
        s.context.clearWebData = [web]() -> QCoro::Task<bool> { return web->clearSiteData(); };
    const SharedComputerPolicy& shared = s.context.sharedComputer;
    if (s.context.secureStore) {
        s.session = std::make_unique<ReaderSession>(s.context.wipeServices(), s.context.decodeUserCode,
                                                    shared.enabled);
        s.context.readerSession = s.session.get();
    }
    // Before any profile or view exists: a reader to forget leaves no cookie that the first page could use.
    const bool forgetReader = shared.enabled || (s.context.preferences &&
                                                 s.context.preferences->getString(store::wipePendingKey()));
    std::optional<bool> webDataGone;
    if (s.context.webView)
        webDataGone = s.context.webView->prepareFirstProfile(forgetReader);
    // Whatever the reader is looking at, a book that could not be stored is named.
    connect(s.runs.get(), &BookRuns::bookFailed, this, [this](const QString& title) {
        if (Page* page = m_state->stack ? m_state->stack->top() : nullptr)
            showNotice(page, tr(pinned::app::texts::kDownloadFailed) + title);
    });
    s.deepLinkHandler = std::make_unique<DeepLinkHandler>(deepLinks);

    // initState: neither is waited for; the subscription is in place before any channel reply can arrive.
    startDetached(startDownload(forgetReader, webDataGone));
    initDeepLinkHandling();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    s.stack = new PageStack(this);
    layout->addWidget(s.stack);
    s.home = new HomePage(s.context, s.deepLinkUrl);
    s.stack->push(s.home);

    if (shared.enabled && shared.idleMinutes > 0) {
        qCDebug(lcShell).noquote() << QString(pinned::app::log::kIdleSignOut).arg(shared.idleMinutes);
        s.idle = std::make_unique<IdleWatch>(shared.idleMinutes * 60 * 1000,
                                             [this] { startDetached(signOutReader()); });
    }
}

QCoro::Task<readerwipe::Outcome> LorevaneApp::signOutReader()
{
    LorevaneAppState& s = *m_state;
    if (s.signingOut || !s.context.makeBookSync || !s.session)
        co_return readerwipe::Outcome{};
    QPointer<LorevaneApp> self(this);
    s.signingOut = true;
    qCDebug(lcShell).noquote() << pinned::app::log::kSigningOut;
    const readerwipe::Outcome outcome = co_await s.session->signOut();
    if (!self)
        co_return outcome;
    s.signingOut = false;
    // Whatever was on the screen (a book, the shelf) goes: the next reader starts at the start page.
    s.deepLinkUrl.reset();
    s.home = new HomePage(s.context, std::nullopt);
    s.stack->clearAndPush(s.home);
    if (const std::optional<QString> problem = signOutProblem(outcome))
        showNotice(s.home, *problem, 10000);
    co_return outcome;
}

LorevaneApp::~LorevaneApp()
{
    m_state->deepLinkHandler->dispose();
    // The pages go while the services they were handed (the context, the capture holds) still exist.
    delete std::exchange(m_state->stack, nullptr);
}

PageStack* LorevaneApp::pageStack() const { return m_state->stack; }
HomePage* LorevaneApp::homePage() const { return m_state->home; }
const AppContext& LorevaneApp::context() const { return m_state->context; }
const std::optional<QString>& LorevaneApp::deepLinkUrl() const { return m_state->deepLinkUrl; }
ReaderSession* LorevaneApp::session() const { return m_state->session.get(); }

QCoro::Task<> LorevaneApp::startDownload(bool forgetReader, std::optional<bool> webDataGone)
{
    QPointer<LorevaneApp> self(this);
    std::optional<QString> token;
    try {
        ReaderSession& session = m_state->context.session();
        // Before anything else: on a shared computer the last session's reader is forgotten, elsewhere a
        // sign-out cut short is finished.
        if (m_state->context.makeBookSync) {
            const readerwipe::Outcome outcome = co_await session.startUp(webDataGone);
            if (!self)
                co_return;
            if (forgetReader)
                if (const std::optional<QString> problem = signOutProblem(outcome))
                    QTimer::singleShot(0, this, [this, text = *problem] {
                        if (Page* page = m_state->stack ? m_state->stack->top() : nullptr)
                            showNotice(page, text, 10000);
                    });
        }
        // What the last session left of ended loans goes now, online or not.
        if (m_state->loanWatch)
            m_state->loanWatch->start();
        token = co_await session.storedToken();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!self || !isCredentialStoreFailure(failure))
            std::rethrow_exception(failure);
        qCWarning(lcShell).noquote() << pinned::app::log::kCredentialStoreUnavailable +
                                            describeRefusal(failure);
        // The first page may not be on the stack yet: the store can fail before the first wait.
        QTimer::singleShot(0, this, [this] {
            if (Page* page = m_state->stack ? m_state->stack->top() : nullptr)
                showCredentialStoreNotice(page);
        });
        co_return;
    }
    if (!self)
        co_return;
    if (token && !token->isEmpty() && m_state->context.makeBookSync)
        m_state->runs->start();
}

void LorevaneApp::initDeepLinkHandling()
{
    connect(
        m_state->deepLinkHandler.get(), &DeepLinkHandler::linkReceived, this,
        [this](const QUrl& address) { startDetached(handleDeepLink(address)); }, Qt::QueuedConnection);
}

QCoro::Task<> LorevaneApp::handleDeepLink(QUrl address)
{
    const auto request = readDeepLink(address);
    if (!request)
        co_return;
    QPointer<LorevaneApp> self(this);
    LorevaneAppState& s = *m_state;
    const std::shared_ptr<AsyncMutex> turn = s.linkTurn;
    const AsyncMutex::Lock lock = co_await turn->lock();
    if (!self)
        co_return;
    // In turn with the session: a wipe in progress (the start's, a sign-out) is over before the link is read.
    const std::optional<QString> stored = co_await s.context.session().storedToken();
    if (!self)
        co_return;

    const UserCodeDecoder& decode = s.context.decodeUserCode;
    const DeepLinkDecision decision = decideDeepLinkRoute(stored, *request, [&decode](const QString& token) {
        if (!decode)
            throw Exception(pinned::app::error::kNoTokenDecoder);
        return decode(token);
    });
    if (decision.decodeError)
        qCDebug(lcDeepLink).noquote()
            << pinned::app::log::kTokensNotDecoded + masking::maskText(*decision.decodeError);

    const QString address2 = deepLinkAddress(s.context.config, decision.route, *request, secureUuidV4());
    static const char* const pages[] = {pinned::app::log::kSignInPage, pinned::app::log::kAutoSignInPage,
                                        pinned::app::log::kReaderPage};
    qCDebug(lcDeepLink).noquote() << pinned::app::log::kDeepLinkOpens +
                                         QLatin1String(pages[int(decision.route)]);
    if (decision.route == DeepLinkRoute::AutoSignIn) {
        // The client cannot check a token's signature; the library can. Until it accepts the link's token, the
        // current reader's books and token stay: a forged link must not wipe them.
        const QString token = request->token.value_or(QString());
        std::exception_ptr refusal;
        try {
            if (!s.context.checkToken)
                throw Exception(pinned::app::error::kNoTokenCheck);
            co_await s.context.checkToken(token);
        } catch (...) {
            refusal = std::current_exception();
        }
        if (!self)
            co_return;
        if (refusal) {
            qCDebug(lcDeepLink).noquote() << pinned::app::log::kLinkSignInRefused + describeRefusal(refusal);
            if (Page* page = s.stack->top())
                showNotice(page, tr(pinned::app::texts::kLinkSignInRefused));
        } else {
            // Books of another reader on this computer: switching wipes them, so it is the reader's choice.
            QPointer<QWidget> over = s.stack->top() ? static_cast<QWidget*>(s.stack->top()) : this;
            ReaderSession::SwitchQuestion ask = [over, self](QString incoming) {
                return askToSwitchReader(over ? over.data() : self.data(), std::move(incoming));
            };
            // Named first: GCC 12 destroys a temporary inside a co_await expression twice.
            QCoro::Task<ReaderSession::SignIn> signingIn = s.context.session().signIn(token, std::move(ask));
            const ReaderSession::SignIn signIn = co_await std::move(signingIn);
            if (!self)
                co_return;
            if (signIn == ReaderSession::SignIn::Declined) {
                qCDebug(lcDeepLink).noquote() << pinned::app::log::kLinkSignInDeclined;
                co_return;
            }
            if (s.context.makeBookSync)
                s.runs->start();
        }
    }
    setDeepLinkUrl(address2);
}

void LorevaneApp::setDeepLinkUrl(const QString& url)
{
    m_state->deepLinkUrl = url;
    // A home page put in place by a return to online mode is not the shell's: it keeps its own address.
    if (m_state->home)
        m_state->home->setRequestedUrl(m_state->deepLinkUrl);
    Q_EMIT deepLinkHandled(url);
}

} // namespace lorevane
