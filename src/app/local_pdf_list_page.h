#pragma once

#include "app/app_context.h"
#include "app/ui/page.h"

namespace lorevane {

// The offline bookshelf: the downloaded books, readable without a network.
class LOREVANE_APP_EXPORT LocalPdfListPage : public Page {
    Q_OBJECT
public:
    explicit LocalPdfListPage(const AppContext& context, QWidget* parent = nullptr);

    void onBackRequested() override;

private:
    const AppContext& m_context;
};

} // namespace lorevane
