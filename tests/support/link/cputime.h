#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <unistd.h>

// The processor time a process has used so far, user and system, as the kernel counts it in
// /proc (in ticks, 100 a second here): what waiting costs, read from outside the program.
// -1 when the process is not there.
inline double cpuSeconds(qint64 pid = 0) {
    QFile stat(pid > 0 ? QStringLiteral("/proc/%1/stat").arg(pid)
                       : QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    // The fields after the program's name, which is in parentheses and may hold blanks: the
    // state is the first, utime the 12th and stime the 13th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) /
           double(::sysconf(_SC_CLK_TCK));
}
