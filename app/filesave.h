#pragma once

#include "texts/message.h"

#include <QByteArray>
#include <QString>
#include <functional>

class MessageBoxes;

// What saving a file came to.
struct SaveResult {
    bool saved = false;
    // Not saved: the folder takes no new file (no rights, no room for a name), or a new file
    // would not belong to the old one's owner and group, though the file itself could be
    // overwritten in place; killed in the middle (a crash, a power cut), that would leave it
    // half new, half old. Saving again with inPlace does it.
    bool onlyInPlace = false;
    // Why it was not saved, in words; with onlyInPlace, why not by a new file where that is not
    // the folder.
    QString reason;
};

// Writes a file whole or not at all (WholeFile): the bytes go to a new file beside it, which
// replaces the old one only once it is complete on disk, so a full disk, a quota or an I/O
// error leaves the old file as it was and no empty or partial file behind; the new file keeps
// the old one's owner, group and permissions. Where the folder takes no new file, or the new
// file could not keep them, the file is overwritten in place only with inPlace (once the user
// agreed), its old content kept in memory and put back if writing fails. Only a regular file
// (or a link to one) is ever replaced: a named pipe or a device is left alone. Links are
// followed as writablePath() allows. Temporaries that an earlier save left beside a file when
// it was killed go first.
SaveResult saveWhole(const QString& path, const QByteArray& bytes, bool inPlace = false);

// The temporaries a save leaves beside the file only when the program is killed while it
// writes (".NAME.boxtest-XXXXXX"): those of the folder that are the user's own and no running
// program writes are removed.
void removeStaleTemporaries(const QString& folder);

// "Speichern unter" as the user meets it: the file saved whole; where it cannot be replaced by
// a new file, overwritten in place only once the user agrees; a failure told with `failed` (the
// path as the user writes it, and the reason). `bytes` is asked for the content just before each
// write, so that it is the newest. True when the file was saved.
bool saveAsking(MessageBoxes& messages, const QString& path,
                const std::function<QByteArray()>& bytes,
                const std::function<Message(const QString& shown, const QString& reason)>& failed);
