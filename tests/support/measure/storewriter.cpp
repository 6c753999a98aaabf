// A program that measures parts into the store as a check does, for the tests that need
// several of them at once or one to kill:
//
//   store_writer LOCALFILE PARTS READINGS [PLANT]
//       writes PARTS parts (0: until killed) of READINGS readings each through Store, prints
//       "stored ID" after each part is committed, and with a plant's server hands them over
//       at the end and prints "left N" (the parts not handed over)
//   store_writer --no-drivers PLANT
//       opens the plant's server where Qt finds no SQL driver, and prints what it was told
#include "measure/measuredpart.h"
#include "measure/sqlstore.h"
#include "measure/store.h"
#include "measure/storelocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {
MeasuredPart part(int number, int readings) {
    MeasuredPart p;
    p.plan = QStringLiteral("4711");
    p.partId = QStringLiteral("%1-%2").arg(::getpid()).arg(number);
    p.operatorName = QStringLiteral("Prüfer");
    p.station = QStringLiteral("rack");
    p.started = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < readings; ++i) {
        PartReading r;
        r.characteristic = i % 8 + 1;
        r.name = QStringLiteral("Merkmal %1").arg(r.characteristic);
        r.channel = r.characteristic;
        r.value = 12.0 + number * 0.001 + i * 1e-6;
        r.reply = QStringLiteral("01 +00012.0000 mm");
        r.unit = QStringLiteral("mm");
        r.verdict = Verdict::Unjudged;
        r.at = p.started;
        p.readings << r;
    }
    p.finished = QDateTime::currentDateTimeUtc();
    return p;
}

void say(const QString& line) {
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == "--no-drivers") {
        QCoreApplication::setLibraryPaths({QDir::tempPath() + QStringLiteral("/no-plugins-here")});
        QCoreApplication app(argc, argv);
        const ConnInfoRead address = readConnInfo(QString::fromLocal8Bit(argv[2]));
        SqlStore store(QStringLiteral("plant"));
        const SqlStore::PlantOpen opened = store.openPlant(*address.address);
        say(opened == SqlStore::PlantOpen::NoDriver ? store.error() : QStringLiteral("opened"));
        return 0;
    }
    if (argc < 4) {
        std::fputs("usage: store_writer LOCALFILE PARTS READINGS [PLANT]\n", stderr);
        return 2;
    }
    QCoreApplication app(argc, argv);
    StoreLocation location;
    location.localPath = QString::fromLocal8Bit(argv[1]);
    const int parts = QByteArray(argv[2]).toInt();
    const int readings = QByteArray(argv[3]).toInt();
    if (argc > 4) {
        const ConnInfoRead address = readConnInfo(QString::fromLocal8Bit(argv[4]));
        if (!address.address) {
            say(address.error);
            return 2;
        }
        location.plant = address.address;
    }
    Store store(location);
    QObject::connect(&store, &Store::failed,
                     [](const QString& message) { say("failed " + message); });
    int stored = 0;
    QObject::connect(&store, &Store::partStored, [&](const QString& partId, qint64) {
        say("stored " + partId);
        if (++stored == parts) {
            if (location.plant)
                say("left " +
                    QString::number(store.finish(std::chrono::seconds(60)).notHandedOver));
            app.quit();
        }
    });
    // One part after the other, as fast as they are taken: each part is given once the one
    // before is committed, and forever with PARTS 0.
    int made = 0;
    const auto next = [&] {
        if (parts == 0 || made < parts) store.storePart(part(made++, readings));
    };
    QObject::connect(&store, &Store::partStored, next);
    QTimer::singleShot(0, next);
    return app.exec();
}
