#pragma once
// TFtpUrl: an ftp:// or ftps:// link as a desktop hands it to Kvado
// ("ftp://user:password@host:port/path"), taken apart for quick connect.
// ftps:// is implicit TLS (port 990 unless given). Names and the path are
// percent-decoded; ";type=a" or ";type=i" at the end of the path is dropped.
// A link is refused (Parse returns an empty Host and names the fault) when
// the scheme is another, the host is missing, the port is not 1..65535, or a
// part holds a control character or a character no link may hold (a command argument with CR or LF is never
// sent). Pure value; no I/O.
#include <QString>

enum TFtpUrlFault { fuNone, fuScheme, fuHost, fuPort, fuCharacters };

struct TFtpUrl {
    bool Secure = false; // ftps://
    QString User;        // "" for an anonymous login
    QString Password;
    bool HasPassword = false;
    QString Host;
    int Port = 21;
    QString Folder; // the path up to and with its last "/" ("/" when none)
    QString Name;   // the last part of the path when it does not end in "/" (a file or a folder)

    // The link as a person may see it: never with its password.
    QString Shown;

    static TFtpUrl Parse(const QString& text, TFtpUrlFault* fault);
};
