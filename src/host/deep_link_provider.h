#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace lorevane {

class MethodChannel;

// The host's side of the deep-link channel: answers "getInitialLink" with the lorevane: link the program was
// started with, and sends "onDeepLink" for links that arrive while it runs.
class DeepLinkProvider : public QObject {
    Q_OBJECT
public:
    DeepLinkProvider(MethodChannel& channel, std::optional<QString> initialLink, QObject* parent = nullptr);

    // Sends a link that arrived later; anything that is not a lorevane: link is dropped.
    void deliver(const QString& link);

    // The first lorevane: link among the program's arguments, if any.
    static std::optional<QString> linkFromArguments(const QStringList& arguments);

private:
    MethodChannel& m_channel;
    std::optional<QString> m_initialLink;
};

} // namespace lorevane
