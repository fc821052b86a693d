/*
 * Lays out a title bar above empty space and turns a back request into an exit question, answered
 * later in a detached coroutine.
 */
#include "app/local_pdf_list_page.h"

#include "app/ui/dialogs.h"
#include "app/ui/title_bar.h"
#include "core/async.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace lorevane {

LocalPdfListPage::LocalPdfListPage(const AppContext& context, QWidget* parent)
    : Page(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("localPdfListPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new TitleBar(QStringLiteral("Buku Pinjaman"), false, this);
    bar->addAction(QIcon(QStringLiteral(":/icons/wifi.svg")), QStringLiteral("Klik disini untuk kembali mode Online"),
                   QStringLiteral("returnOnlineButton"));
    layout->addWidget(bar);
    layout->addStretch();
}

void LocalPdfListPage::onBackRequested()
{
    // The page is a parameter, not a capture: the coroutine frame keeps its parameters, while this
    // temporary lambda's captures would be gone after the first suspension.
    startDetached([](QPointer<LocalPdfListPage> self) -> QCoro::Task<> {
        const bool confirmed = co_await showExitConfirmation(self);
        // The page may be destroyed while the question is open; self is then null and the process
        // goes on.
        if (confirmed && self)
            std::exit(0);
    }(this));
}

} // namespace lorevane
