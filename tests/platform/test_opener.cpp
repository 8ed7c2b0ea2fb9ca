// Opening an address with the user's default program: what reaches the desktop's opener.
#include "platform/Opener.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Stands in for the desktop's opener, so that a test sees which URLs OpenAddress hands over
// without starting a program. The catcher is registered for four schemes, each address of the
// table is opened, and the URLs recorded are compared with the expected one, or with none. The
// handlers apply to the whole program while the catcher is local to the test, so they are unset at
// the end.
class TCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    // QDesktopServices finds this slot by its name, given as the text "Open", and calls it with a
    // single QUrl.
    void Open(const QUrl& url) { Opened << url; }
};

TEST(OpenAddress, HandsOverWellFormedAddressesAndIgnoresTheRest) {
    TCatcher catcher;
    for (const char* scheme : {"https", "mailto", "file", "ftp"})
        QDesktopServices::setUrlHandler(scheme, &catcher, "Open");

    const struct {
        std::string address;
        bool opened;
        QString url;
    } cases[] = {
        {"https://www.debian.org/News/", true, "https://www.debian.org/News/"},
        {"  ftp://ftp.example.org/pub/  ", true, "ftp://ftp.example.org/pub/"},
        {"mailto:someone@example.org?subject=Hi", true, "mailto:someone@example.org?subject=Hi"},
        {"/home/me/My notes.txt", true, "file:///home/me/My notes.txt"},
        {"", false, ""},
        {"   ", false, ""},
        {"www.example.org", false, ""},
        {"http://[broken", false, ""},
    };
    for (const auto& c : cases) {
        catcher.Opened.clear();
        EXPECT_EQ(OpenAddress(c.address), c.opened) << c.address;
        if (c.opened) {
            // Must stop the test when nothing was caught, since front() needs a non-empty list.
            ASSERT_EQ(catcher.Opened.size(), 1) << c.address;
            // Both sides are fully encoded, so the space in "My notes.txt" is compared as %20.
            EXPECT_EQ(catcher.Opened.front().toString(QUrl::FullyEncoded),
                      QUrl(c.url).toString(QUrl::FullyEncoded))
                << c.address;
        } else {
            EXPECT_TRUE(catcher.Opened.isEmpty()) << c.address;
        }
    }
    for (const char* scheme : {"https", "mailto", "file", "ftp"})
        QDesktopServices::unsetUrlHandler(scheme);
}

} // namespace

#include "test_opener.moc"
