/*
 * Builds the root widget, a page stack with a home page pushed first, and hands later deep link
 * addresses to that page while it lives.
 */
#include "app/my_app.h"

#include "app/in_app_browser.h"
#include "app/local_pdf_list_page.h"
#include "app/my_home_page.h"
#include "app/ui/page_stack.h"

#include <QPointer>
#include <QVBoxLayout>

namespace lorevane {

struct MyAppState {
    AppContext context;
    std::optional<QString> _deepLinkUrl;
    PageStack* stack = nullptr;
    // Becomes null by itself when the page is deleted, and homePage() then returns null.
    QPointer<MyHomePage> home;
};

MyApp::MyApp(AppContext context, QWidget* parent)
    : QWidget(parent)
    , m_state(std::make_unique<MyAppState>(MyAppState{std::move(context), std::nullopt, nullptr, {}}))
{
    setObjectName(QStringLiteral("myApp"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_state->stack = new PageStack(this);
    layout->addWidget(m_state->stack);
    // Uses the state's context, since the constructor's parameter has already been moved from; the
    // deep link is still empty here.
    m_state->home = new MyHomePage(m_state->context, m_state->_deepLinkUrl);
    m_state->stack->push(m_state->home);
}

// Defaulted here because unique_ptr can only delete MyAppState where the struct is complete.
MyApp::~MyApp() = default;

PageStack* MyApp::pageStack() const { return m_state->stack; }
MyHomePage* MyApp::homePage() const { return m_state->home; }
const AppContext& MyApp::context() const { return m_state->context; }

void MyApp::setDeepLinkUrl(const QString& url)
{
    m_state->_deepLinkUrl = url;
    // A home page put in place by a return to online mode is not the shell's: it keeps its own address.
    if (m_state->home)
        m_state->home->setRequestedUrl(m_state->_deepLinkUrl);
}

} // namespace lorevane
