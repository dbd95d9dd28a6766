// Links as desktops hand them over: what Kvado takes from each, and the faults it names.
#include "app/ftpurl.h"

#include <gtest/gtest.h>

TEST(FtpUrl, LinksAreTakenApartOrRefusedWithTheirFault)
{
    const struct {
        const char* link;
        TFtpUrlFault fault;
        bool secure;
        const char* user;
        const char* password;
        bool hasPassword;
        const char* host;
        int port;
        const char* folder;
        const char* name;
        const char* shown;
    } cases[] = {
        {"ftp://ftp.example.org", fuNone, false, "", "", false, "ftp.example.org", 21, "/", "",
         "ftp://ftp.example.org"},
        {"ftp://anonymous@127.0.0.1:2121/pub/", fuNone, false, "anonymous", "", false, "127.0.0.1", 2121,
         "/pub/", "", "ftp://anonymous@127.0.0.1:2121/pub/"},
        {"FTPS://ana:skriv%40no@host/a%20b/c.txt;type=i", fuNone, true, "ana", "skriv@no", true, "host", 990,
         "/a b/", "c.txt", "ftps://ana@host/a b/c.txt;type=i"},
        {"ftp://ana:@host/", fuNone, false, "ana", "", true, "host", 21, "/", "", "ftp://ana@host/"},
        {"ftp://[::1]:21/x", fuNone, false, "", "", false, "::1", 21, "/", "x", "ftp://[::1]:21/x"},
        {"http://host/", fuScheme, false, "", "", false, "", 21, "", "", ""},
        {"not a link", fuScheme, false, "", "", false, "", 21, "", "", ""},
        {"ftp:///pub", fuHost, false, "", "", false, "", 21, "", "", ""},
        {"ftp://host:0/", fuPort, false, "", "", false, "", 21, "", "", ""},
        {"ftp://host:99999/", fuPort, false, "", "", false, "", 21, "", "", ""},
        {"ftp://ho st/", fuCharacters, false, "", "", false, "", 21, "", "", ""},
        {"ftp://host/a%0D%0ADELE%20b", fuCharacters, false, "", "", false, "", 21, "", "", ""},
        {"ftp://us%0Aer@host/", fuCharacters, false, "", "", false, "", 21, "", "", ""},
    };
    for (const auto& c : cases) {
        TFtpUrlFault fault = fuNone;
        const TFtpUrl url = TFtpUrl::Parse(QString::fromUtf8(c.link), &fault);
        SCOPED_TRACE(c.link);
        EXPECT_EQ(fault, c.fault);
        EXPECT_EQ(url.Host, QString::fromUtf8(c.host));
        if (c.fault != fuNone)
            continue;
        EXPECT_EQ(url.Secure, c.secure);
        EXPECT_EQ(url.User, QString::fromUtf8(c.user));
        EXPECT_EQ(url.Password, QString::fromUtf8(c.password));
        EXPECT_EQ(url.HasPassword, c.hasPassword);
        EXPECT_EQ(url.Port, c.port);
        EXPECT_EQ(url.Folder, QString::fromUtf8(c.folder));
        EXPECT_EQ(url.Name, QString::fromUtf8(c.name));
        EXPECT_EQ(url.Shown, QString::fromUtf8(c.shown));
        EXPECT_FALSE(url.Shown.contains(QStringLiteral("skriv"))) << "a password is never shown";
    }
}
