#include "dfq.h"

#include "link/codepage.h"
#include "measure/measuredpart.h"
#include "texts/storetexts.h"
#include "texts/texts.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr char kCrLf[] = "\r\n";

// A text as one K-field's value: on one line (every control character, the compact value
// lines' separators among them, becomes a blank) and without blanks around it, which readers
// take off.
QString fieldText(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    return out.trimmed();
}

void line(QByteArray& out, const char* key, int index, const QString& value) {
    out += key;
    if (index >= 0) {
        out += '/';
        out += QByteArray::number(index);
    }
    out += ' ';
    out += toCp1252(value);
    out += kCrLf;
}

// A text field is written only when it says something.
void textLine(QByteArray& out, const char* key, int index, const QString& value) {
    const QString text = fieldText(value);
    if (!text.isEmpty()) line(out, key, index, text);
}

// --- reading ---

struct Field {
    int key = 0;    // 1001 for K1001
    int index = -1; // -1: none given
    QString value;
};

// A K-field line: "K" and four digits, optionally "/" and an index (a value's own index after a
// second "/" is passed over), then blanks and the value. Nothing for any other line.
std::optional<Field> kField(const QString& text) {
    if (text.size() < 5 || text[0] != u'K') return std::nullopt;
    Field f;
    f.key = 0;
    for (int i = 1; i < 5; ++i) {
        if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
        f.key = f.key * 10 + (text[i].unicode() - '0');
    }
    qsizetype i = 5;
    if (i < text.size() && text[i] == u'/') {
        ++i;
        qint64 index = 0;
        const qsizetype start = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && i - start < 6)
            index = index * 10 + (text[i++].unicode() - '0');
        if (i == start) return std::nullopt;
        f.index = int(index);
        if (i < text.size() && text[i] == u'/') // a value's number: "K0001/1/7"
            while (++i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            }
    }
    if (i < text.size() && text[i] != u' ' && text[i] != u'\t') return std::nullopt;
    f.value = text.mid(i).trimmed();
    return f;
}

std::optional<double> numberIn(QString text) {
    text = text.trimmed();
    if (!text.contains(u'.')) text.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int> integerIn(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// The characteristic fields a plan takes: number, name, decimals, nominal, limits, unit.
const QList<int> kKept = {2001, 2002, 2022, 2101, 2110, 2111, 2142};

// The characteristics' fields as the file gives them, by index; index 0 for all of them.
using CharacteristicFields = QMap<int, QHash<int, QString>>;

Dfq::PlanRead refused(const QString& reason) {
    return {std::nullopt, reason};
}
} // namespace

namespace Dfq {

QString number(double value, int decimals) {
    decimals = std::clamp(decimals, 0, 15);
    QString text = QString::number(value, 'f', decimals);
    // A value that rounds to zero from below is zero, not "-0.000".
    if (text.startsWith(u'-') && text.mid(1).toDouble() == 0) text.remove(0, 1);
    return text;
}

QString exactNumber(double value, int decimals) {
    const QString places = number(value, decimals);
    if (places.toDouble() == value) return places;
    // The fewest digits that read back as the same number, without an exponent, which not
    // every reader of the format takes.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString dateTime(const QDateTime& at) {
    return at.toLocalTime().toString(QStringLiteral("dd.MM.yyyy/HH:mm:ss"));
}

QByteArray header(const Plan& plan) {
    QByteArray out;
    line(out, "K0100", -1, QString::number(plan.characteristics.size()));
    textLine(out, "K1001", -1, plan.partNumber);
    textLine(out, "K1002", -1, plan.partName);
    int n = 0;
    for (const Characteristic& c : plan.characteristics) {
        ++n;
        line(out, "K2001", n, QString::number(c.number));
        textLine(out, "K2002", n, c.name);
        line(out, "K2022", n, QString::number(c.decimals));
        if (c.nominal) line(out, "K2101", n, exactNumber(*c.nominal, c.decimals));
        if (c.lower) line(out, "K2110", n, exactNumber(*c.lower, c.decimals));
        if (c.upper) line(out, "K2111", n, exactNumber(*c.upper, c.decimals));
        textLine(out, "K2142", n, c.unit);
    }
    return out;
}

QByteArray values(const Plan& plan, const MeasuredPart& part) {
    // Each characteristic's readings of the part, in the order they came.
    QList<QList<const PartReading*>> byCharacteristic(plan.characteristics.size());
    qsizetype rows = 0;
    for (const PartReading& r : part.readings) {
        for (qsizetype i = 0; i < plan.characteristics.size(); ++i) {
            if (plan.characteristics[i].number != r.characteristic) continue;
            byCharacteristic[i].append(&r);
            rows = std::max(rows, byCharacteristic[i].size());
            break;
        }
    }
    QByteArray out;
    const QString partTime = dateTime(part.finished.isValid() ? part.finished : part.started);
    for (qsizetype row = 0; row < rows; ++row) {
        for (qsizetype i = 0; i < plan.characteristics.size(); ++i) {
            const int n = int(i) + 1;
            const PartReading* r =
                row < byCharacteristic[i].size() ? byCharacteristic[i][row] : nullptr;
            if (r && r->value) {
                line(out, "K0001", n, number(*r->value, plan.characteristics[i].decimals));
                line(out, "K0002", n, QString::number(kValid));
            } else {
                line(out, "K0001", n, QStringLiteral("0"));
                line(out, "K0002", n, QString::number(kPlaceholder));
            }
            line(out, "K0004", n, r && r->at.isValid() ? dateTime(r->at) : partTime);
            textLine(out, "K0008", n, part.operatorName);
            textLine(out, "K0014", n, part.partId);
        }
    }
    return out;
}

QByteArray write(const Plan& plan, const QList<MeasuredPart>& parts) {
    QByteArray out = header(plan);
    for (const MeasuredPart& part : parts)
        out += values(plan, part);
    return out;
}

PlanRead readPlan(const QByteArray& content) {
    if (content.size() > kMaxFileBytes) return refused(texts::dfqTooBig(kMaxFileBytes >> 20));
    // A file with a UTF-8 byte-order mark says how it is written; every other is the format's
    // single bytes.
    const QByteArray bom("\xEF\xBB\xBF");
    const bool utf8 = content.startsWith(bom);

    Plan plan;
    CharacteristicFields fields;
    std::optional<int> declared; // K0100
    qsizetype lineNumber = 0;
    for (qsizetype start = utf8 ? bom.size() : 0; start < content.size();) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0) end = content.size();
        ++lineNumber;
        if (end - start > kMaxLineBytes)
            return refused(texts::dfqLineTooLong(lineNumber, kMaxLineBytes >> 10));
        const QByteArray bytes = content.mid(start, end - start);
        start = end + 1;
        const QString text = (utf8 ? QString::fromUtf8(bytes) : fromCp1252(bytes)).trimmed();
        const std::optional<Field> f = kField(text);
        if (!f) continue; // a compact value line, or something the plan has no use for
        if (f->key == 100) {
            declared = integerIn(f->value);
            if (!declared || *declared < 0) return refused(texts::dfqBadField(lineNumber, text));
        } else if (f->key >= 1000 && f->key < 2000) {
            if (f->index > 1) return refused(texts::dfqSeveralParts());
            if (f->key == 1001) plan.partNumber = f->value.left(Plan::kMaxPartNumber + 1);
            if (f->key == 1002) plan.partName = f->value.left(Plan::kMaxName + 1);
        } else if (f->key >= 2000 && f->key < 3000) {
            const int index = f->index < 0 ? 1 : f->index;
            if (index > 99) return refused(texts::dfqTooManyCharacteristics());
            const bool numeric =
                f->key == 2022 || f->key == 2101 || f->key == 2110 || f->key == 2111;
            if (numeric && !f->value.isEmpty() &&
                !(f->key == 2022 ? integerIn(f->value).has_value()
                                 : numberIn(f->value).has_value()))
                return refused(texts::dfqBadField(lineNumber, text.left(80)));
            // Only what a plan keeps, and no more of it than a plan may hold: a file of
            // megabytes of names costs a few kilobytes here.
            if (kKept.contains(f->key)) fields[index][f->key] = f->value.left(Plan::kMaxName + 1);
        }
    }
    if (declared && *declared > 99) return refused(texts::dfqTooManyCharacteristics());

    const QHash<int, QString> all = fields.take(0);
    const int count = std::max(declared.value_or(0), fields.isEmpty() ? 0 : fields.lastKey());
    for (int n = 1; n <= count; ++n) {
        const QHash<int, QString> own = fields.value(n);
        const auto field = [&](int key) { return own.contains(key) ? own[key] : all.value(key); };
        Characteristic c;
        c.number = integerIn(field(2001)).value_or(n);
        if (c.number < 1) c.number = n;
        c.name = field(2002);
        // A characteristic known only by a drawing's number that is no number of ours ("D1.2")
        // keeps it as its name.
        if (c.name.isEmpty() && !integerIn(field(2001))) c.name = field(2001);
        c.channel = n;
        if (const QString d = field(2022); !d.isEmpty()) c.decimals = *integerIn(d);
        if (const QString v = field(2101); !v.isEmpty()) c.nominal = numberIn(v);
        if (const QString v = field(2110); !v.isEmpty()) c.lower = numberIn(v);
        if (const QString v = field(2111); !v.isEmpty()) c.upper = numberIn(v);
        c.unit = field(2142);
        plan.characteristics.append(c);
    }
    if (plan.characteristics.isEmpty()) return refused(texts::dfqNoCharacteristics());
    if (const QString problem = plan.check(); !problem.isEmpty())
        return refused(texts::dfqPlanUnusable(problem));
    return {plan, {}};
}

PlanRead readPlanFile(const QString& path) {
    // Anyone may have put the file there: a named pipe would hold open() and read() for ever,
    // and a device would never end.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return refused(texts::dfqUnreadable(path, texts::systemReason(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refused(texts::dfqUnreadable(path, texts::notARegularFile()));
    }
    if (st.st_size > kMaxFileBytes) {
        ::close(fd);
        return refused(texts::dfqTooBig(kMaxFileBytes >> 20));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refused(texts::dfqUnreadable(path, file.errorString()));
    }
    // The file may grow while it is read: never more than the limit and one byte.
    const QByteArray content = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return refused(texts::dfqUnreadable(path, file.errorString()));
    return readPlan(content);
}

} // namespace Dfq
