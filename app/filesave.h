#pragma once

#include <QByteArray>
#include <QString>

// Writes a file whole or not at all: the bytes go to a new file beside it, which replaces the
// old one only once it is complete on disk, so a full disk, a quota or an I/O error leaves the
// old file as it was and no empty or partial file behind. Where the folder takes no new file
// but the file itself may be written, it is written in place, its old content kept in memory
// and put back if writing fails. Only a regular file (or a link to one) is ever replaced: a
// named pipe or a device is left alone. Returns the system's reason when it fails, else empty.
QString saveWhole(const QString& path, const QByteArray& bytes);
