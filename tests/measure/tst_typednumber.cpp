// A number as a user types it, in the window and on the command line: a decimal comma or point
// read alike, anything that could be read two ways refused.
#include "measure/typednumber.h"

#include <QTest>

using Kind = TypedNumber::Kind;
Q_DECLARE_METATYPE(TypedNumber::Kind)

class TestTypedNumber : public QObject {
    Q_OBJECT
  private slots:
    void read_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal point") << "14.344" << Kind::Number << 14.344;
        QTest::newRow("decimal comma") << "14,344" << Kind::Number << 14.344;
        QTest::newRow("a point is never a thousands separator") << "1.000" << Kind::Number << 1.0;
        QTest::newRow("nor is a comma") << "1,000" << Kind::Number << 1.0;
        QTest::newRow("negative, comma") << "-0,5" << Kind::Number << -0.5;
        QTest::newRow("plus sign") << "+3" << Kind::Number << 3.0;
        QTest::newRow("no whole part, point") << ".5" << Kind::Number << 0.5;
        QTest::newRow("no whole part, comma") << ",5" << Kind::Number << 0.5;
        QTest::newRow("blanks around") << " \t12,5 " << Kind::Number << 12.5;
        QTest::newRow("minus zero is zero") << "-0" << Kind::Number << 0.0;
        QTest::newRow("many digits")
            << "123456789012345678901234567890" << Kind::Number << 1.2345678901234568e29;
        QTest::newRow("empty") << "" << Kind::Empty << 0.0;
        QTest::newRow("blanks only") << "  " << Kind::Empty << 0.0;
        QTest::newRow("groups and a decimal comma") << "1.000,5" << Kind::Refused << 0.0;
        QTest::newRow("groups and a decimal point") << "1,000.5" << Kind::Refused << 0.0;
        QTest::newRow("two points") << "1.2.3" << Kind::Refused << 0.0;
        QTest::newRow("exponent") << "1e3" << Kind::Refused << 0.0;
        QTest::newRow("exponent, capital") << "1E-3" << Kind::Refused << 0.0;
        QTest::newRow("a blank inside") << "12 345" << Kind::Refused << 0.0;
        QTest::newRow("a no-break space inside") << "12\u00a0345" << Kind::Refused << 0.0;
        QTest::newRow("a blank after the sign") << "- 5" << Kind::Refused << 0.0;
        QTest::newRow("a separator with no digit after it") << "5." << Kind::Refused << 0.0;
        QTest::newRow("a separator alone") << "," << Kind::Refused << 0.0;
        QTest::newRow("a sign alone") << "-" << Kind::Refused << 0.0;
        QTest::newRow("two signs") << "--5" << Kind::Refused << 0.0;
        QTest::newRow("a sign after") << "5-" << Kind::Refused << 0.0;
        QTest::newRow("a unit") << "14,3 mm" << Kind::Refused << 0.0;
        QTest::newRow("infinity") << "inf" << Kind::Refused << 0.0;
        QTest::newRow("not a number") << "nan" << Kind::Refused << 0.0;
        QTest::newRow("hexadecimal") << "0x10" << Kind::Refused << 0.0;
        QTest::newRow("digits of another script") << "\u0661\u0662" << Kind::Refused << 0.0;
        QTest::newRow("beyond a double") << "1" + QString(400, '0') << Kind::Refused << 0.0;
        QTest::newRow("too small to tell from zero")
            << "0," + QString(400, '0') + "1" << Kind::Refused << 0.0;
    }
    void read() {
        QFETCH(QString, typed);
        QFETCH(Kind, kind);
        QFETCH(double, value);
        const TypedNumber n = TypedNumber::read(typed);
        QCOMPARE(n.kind, kind);
        QCOMPARE(n.isNumber(), kind == Kind::Number);
        QCOMPARE(n.isEmpty(), kind == Kind::Empty);
        if (kind == Kind::Number) {
            QCOMPARE(n.value, value);
            QVERIFY(!std::signbit(n.value) || n.value < 0); // never -0
        }
    }
};

QTEST_GUILESS_MAIN(TestTypedNumber)
#include "tst_typednumber.moc"
