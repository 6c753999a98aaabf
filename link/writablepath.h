#pragma once

#include <QByteArray>
#include <QString>

// Where a file written at a path lands, with symbolic links followed under the rule the kernel
// offers for sticky, world-writable folders such as /tmp (fs.protected_symlinks), kept here
// whatever the system is set to: a link in such a folder is followed only where it belongs to
// the caller or to the folder's owner. Anybody may put a link there, and a program that
// follows another user's link writes, or replaces, the file that user chose: run as root, any
// file of the system. Every file the programs write goes through this.
struct WritablePath {
    // The path with the links followed, as the system names it. Its last part is no link when
    // this was made (and may not exist yet): open it without following a link there. Except
    // with systemLink: then a link of the kernel's own lies on the way (/dev/stdout leads to
    // /proc/self/fd/1, which stands for an open file, not a name), which only the kernel can
    // follow and nobody can put there; the target ends with it.
    QByteArray target;
    bool systemLink = false;
    QString refusal; // why nothing may be written there, in words; empty when it may
    bool ok() const { return refusal.isEmpty(); }
};
WritablePath writablePath(const QString& path);
