#pragma once

#include <QByteArrayView>
#include <QString>

// What the program leaves behind only when it is killed in the middle of something (a file's
// temporary while it is saved, the file dialogs' folder in the temporary folder), removed the
// next time. Only its own: names of its own pattern, owned by the user who runs it, and not
// in use by a program that still runs, which holds a lock on what it uses (holdLock()). Links
// are never followed, and nothing is ever opened that could make the program wait.
namespace leftovers {

enum class Kind { File, Folder };

// Whether a name, as the file system holds it, is one the program gives what it leaves.
using NameTest = bool (*)(QByteArrayView name);

// Whether name ends in `tag` and six ASCII letters or digits, the random part that Qt's
// temporary files and folders end in (XXXXXX).
bool endsInTagged(QByteArrayView name, QByteArrayView tag);

// Removes the entries of `folder` whose names pass `ours` and are of `kind`: plain files, or
// folders with everything in them.
void removeStale(const QString& folder, NameTest ours, Kind kind);

// Marks a file or a folder, open as fd, as in use for as long as fd stays open.
void holdLock(int fd);

} // namespace leftovers
