#include "platform/Opener.h"

#include <QDesktopServices>
#include <QUrl>

bool OpenAddress(const std::string& Address) {
    const QString text =
        QString::fromUtf8(Address.data(), static_cast<qsizetype>(Address.size())).trimmed();
    if (text.isEmpty())
        return false;
    const QUrl url = text.startsWith('/') ? QUrl::fromLocalFile(text) : QUrl(text);
    // Without a scheme there is nothing to pick a program by.
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}
