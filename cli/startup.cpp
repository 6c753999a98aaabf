#include "startup.h"

#include <QTextStream>
#include <cstdio>

namespace startup {
QByteArrayList arguments(int argc, char* argv[]) {
    QByteArrayList list;
    for (int i = 0; i < argc; ++i)
        list << QByteArray(argv[i]);
    return list;
}

void tell(int exitCode, const QString& message) {
    QTextStream(exitCode ? stderr : stdout) << message;
}

std::unique_ptr<TrafficLog> openLog(const QString& path,
                                    QString (*failed)(const QString& path, const QString& reason)) {
    auto log = std::make_unique<TrafficLog>(path);
    if (log->open()) return log;
    QTextStream(stderr) << failed(path, log->errorString());
    return nullptr;
}
} // namespace startup
