#ifndef TRAWLBOX_CORE_ADDRESS_PASSWORD_H_
#define TRAWLBOX_CORE_ADDRESS_PASSWORD_H_

#include <QString>
#include <QStringView>

namespace trawlbox {

// A password travels in an address as its user part does:
// "http://alice:s3cret@host/folder/". These read it as text, for the places
// that must not show or spread it; requests use it as libcurl reads it.

// Whether the address `address`, typed with or without its scheme, carries
// a password that is not empty.
bool HasPassword(QStringView address);

// `text` with the password of every "scheme://" address in it shown as
// "***" ("http://alice:***@host/folder/"), for the boxes and the reasons of
// red rows; everything else stays as it is.
QString HidePasswords(const QString& text);

// `text` with the password of every "scheme://" address in it left out, the
// user kept ("http://alice@host/folder/"), for what leaves the window: the
// clipboard and the files the program writes.
QString DropPasswords(const QString& text);

}  // namespace trawlbox

#endif  // TRAWLBOX_CORE_ADDRESS_PASSWORD_H_
