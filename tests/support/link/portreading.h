#pragma once

#include "link/comport.h"

#include <QFile>
#include <QStringList>

// Reads everything the port holds, one character at a time, as reception does.
inline QString readAll(ComPort& port) {
    QString read, ch;
    while (port.input(ch) == 0 && !ch.isEmpty())
        read += ch;
    return read;
}

// The lines of a traffic log without their times.
inline QStringList untimedLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("(cannot be read)")};
    QStringList out;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
        out << line.mid(QStringLiteral("2026-12-13 14:02:11.407 ").size());
    return out;
}
