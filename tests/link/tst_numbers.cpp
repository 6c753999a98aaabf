/*
 * Checks how port numbers are read from list entries, which serial devices a directory yields and
 * in what order, how explicit device paths map to numbers, and the Windows-1252 conversion both
 * ways. Each slot builds its own input, so the tests need no order among them.
 */
#include "link/codepage.h"
#include "link/makecomnum.h"
#include "link/portmap.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestNumbers : public QObject {
    Q_OBJECT
  private slots:
    // The rows pin MakeComNum's rules: digits are gathered across blanks, a letter ends them, a
    // sign is dropped, a fraction rounds half to even, and anything above 32767 gives 0.
    void makeComNum_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port");
        QTest::newRow("port entry") << "Com 3" << 3;
        QTest::newRow("two digits, no blank") << "COM12" << 12;
        QTest::newRow("digit alone") << "3" << 3;
        QTest::newRow("refresh entry") << "Liste aktualisieren" << 0;
        QTest::newRow("search entry") << "Box suchen" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("stops at a letter") << "Port 2a" << 2;
        QTest::newRow("sign before the digit is dropped") << "-5" << 5;
        QTest::newRow("blanks between digits") << "Com 1 2" << 12;
        QTest::newRow("fraction rounds half to even") << "Com 2.5" << 2;
        QTest::newRow("fraction rounds up") << "Com 2.6" << 3;
        QTest::newRow("zero") << "Com 0" << 0;
        QTest::newRow("largest 16-bit") << "Com 32767" << 32767;
        QTest::newRow("beyond 16 bits") << "Com 99999" << 0;
        QTest::newRow("exponent beyond 16 bits") << "Com 1e9" << 0;
    }
    void makeComNum() {
        QFETCH(QString, text);
        QFETCH(int, port);
        QCOMPARE(int(MakeComNum(text)), port);
    }

    // Within a kind the order is numeric, so ttyS2 comes before ttyS10; "tty5" and "null" must not
    // appear at all.
    void systemDevicesInKindAndNumberOrder() {
        QTemporaryDir dir;
        for (const char* name :
             {"ttyUSB1", "ttyS10", "ttyACM0", "ttyS2", "ttyUSB0", "tty5", "ttyS0", "null"}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QStringList names = [&] {
            QStringList out;
            for (const QString& p : PortMap::systemDevices(dir.path()))
                out << p.section('/', -1);
            return out;
        }();
        QCOMPARE(names, (QStringList{"ttyS0", "ttyS2", "ttyS10", "ttyUSB0", "ttyUSB1", "ttyACM0"}));
    }

    // Numbers count from 1 over the given paths, so 0 and any number past the last path give an
    // empty path.
    void explicitDevicesComeFirst() {
        const PortMap map({"/tmp/a", "/tmp/b"}, false);
        QCOMPARE(map.path(1), QString("/tmp/a"));
        QCOMPARE(map.path(2), QString("/tmp/b"));
        QVERIFY(map.path(3).isEmpty());
        QVERIFY(map.path(0).isEmpty());
    }

    // All 256 bytes must come back unchanged through QString, while a character outside the code
    // page, such as 日, becomes "?".
    void codepageRoundTrip() {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        QCOMPARE(toCp1252(fromCp1252(all)), all);
        QCOMPARE(fromCp1252("\x80\xFC"), QString::fromUtf8("€ü"));
        QCOMPARE(toCp1252(QString::fromUtf8("Gerät €")), QByteArray("Ger\xE4t \x80"));
        QCOMPARE(toCp1252(QString::fromUtf8("日")), QByteArray("?"));
    }
};

QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
