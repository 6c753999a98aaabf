#include "statisticsmodel.h"

#include "measure/measurements.h"
#include "measure/reading.h"
#include "measure/typednumber.h"
#include "texts/texts.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {
QLocale german() {
    QLocale locale(QLocale::German, QLocale::Germany);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// Values with eight digits: more would show the rounding of binary fractions (0,02999999986).
// A spread or a capability needs no more than four.
QString shown(std::optional<double> value, int digits = 8) {
    return value ? german().toString(*value, 'g', digits) : QString();
}

} // namespace

StatisticsModel::StatisticsModel(Measurements& measurements, QObject* parent)
    : QAbstractTableModel(parent), m_measurements(measurements) {}

int StatisticsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int StatisticsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Columns;
}

void StatisticsModel::addChannel(int channel) {
    if (m_rows.contains(channel)) return;
    // In ascending order, with the readings of no known channel last.
    const auto before = [](int a, int b) { return a != 0 && (b == 0 || a < b); };
    const auto at = std::upper_bound(m_rows.begin(), m_rows.end(), channel, before);
    const int row = int(at - m_rows.begin());
    beginInsertRows({}, row, row);
    m_rows.insert(row, channel);
    endInsertRows();
}

void StatisticsModel::taken(const Reading& reading) {
    const int channel =
        reading.channel > 0 && reading.channel < Measurements::kChannels ? reading.channel : 0;
    if (reading.value) {
        m_units[channel] = reading.unit;
        m_lastText[channel] = german().toString(*reading.value, 'g', 10);
    } else {
        m_lastText[channel] = reading.error;
    }
    m_changed.insert(channel);
}

void StatisticsModel::refresh() {
    for (const int channel : std::exchange(m_changed, {})) {
        addChannel(channel);
        const int row = rowOf(channel);
        emit dataChanged(index(row, 0), index(row, Columns - 1));
    }
}

void StatisticsModel::statisticsReset() {
    m_lastText.clear();
    m_units.clear();
    m_changed.clear();
    if (!m_rows.isEmpty()) emit dataChanged(index(0, 0), index(rowCount() - 1, Columns - 1));
}

Verdict StatisticsModel::lastVerdict(int channel) const {
    const ChannelStats& stats = m_measurements.stats(channel);
    if (stats.count() == 0) return Verdict::Error;
    Reading last;
    last.value = stats.last();
    return m_measurements.limits(channel).judge(last);
}

QString StatisticsModel::text(int channel, int column) const {
    const ChannelStats& stats = m_measurements.stats(channel);
    const Limits limits = m_measurements.limits(channel);
    switch (column) {
    case Channel:
        return channel > 0 ? QString::number(channel) : texts::unknownChannel();
    case Last:
        return m_lastText.value(channel);
    case Unit:
        return m_units.value(channel);
    case Count:
        return german().toString(stats.count());
    case Errors:
        return german().toString(stats.errors());
    case Min:
        return shown(stats.min());
    case Max:
        return shown(stats.max());
    case Mean:
        return shown(stats.mean());
    case Deviation:
        return shown(stats.standardDeviation(), 4);
    case Range:
        return shown(stats.range());
    case Lower:
        return shown(limits.lower);
    case Upper:
        return shown(limits.upper);
    case Cpk:
        return shown(stats.cpk(limits), 3);
    case Status:
        switch (stats.count() > 0 ? lastVerdict(channel) : Verdict::Error) {
        case Verdict::Error:
            return QStringLiteral("–");
        case Verdict::Unjudged:
            return texts::noLimitsStatus();
        case Verdict::Inside:
            return texts::csvInside();
        case Verdict::Outside:
            return texts::csvOutside();
        }
    }
    return {};
}

QVariant StatisticsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const int channel = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return text(channel, index.column());
    case Qt::TextAlignmentRole:
        if (index.column() == Channel || index.column() == Unit || index.column() == Status)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    case VerdictRole:
        if (index.column() != Status) return {};
        return int(lastVerdict(channel));
    case ChannelRole:
        return channel;
    default:
        return {};
    }
}

QVariant StatisticsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return texts::measureColumns().value(section);
}

Qt::ItemFlags StatisticsModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == Lower || index.column() == Upper) flags |= Qt::ItemIsEditable;
    return flags;
}

bool StatisticsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() ||
        (index.column() != Lower && index.column() != Upper))
        return false;
    const int channel = m_rows.value(index.row());
    const TypedNumber typed = TypedNumber::read(value.toString());
    if (typed.kind == TypedNumber::Kind::Refused) {
        emit limitRefused(texts::notANumber(value.toString().trimmed()));
        return false;
    }
    // Empty: no limit on that side.
    Limits limits = m_measurements.limits(channel);
    (index.column() == Lower ? limits.lower : limits.upper) =
        typed.isNumber() ? std::optional<double>(typed.value) : std::nullopt;
    if (const QString wrong = limits.check(); !wrong.isEmpty()) {
        emit limitRefused(wrong);
        return false;
    }
    m_measurements.setLimits(channel, limits);
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), Columns - 1));
    emit limitsChanged(channel);
    return true;
}
