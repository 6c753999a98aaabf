#pragma once

#include "measure/channelstats.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>

class Measurements;
struct Reading;

// Each channel's statistics against its limits as a table, a row a channel in ascending order
// (the readings of no known channel last): the last reading, the counts, the spread, the limits
// (which the user edits here) and how the last value stands against them. The model reads the
// statistics where the measurement counts them and shows what changed when refresh() is called,
// a few times a second at most, not at each reading.
class StatisticsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column {
        Channel,
        Last,
        Unit,
        Count,
        Errors,
        Min,
        Max,
        Mean,
        Deviation,
        Range,
        Lower,
        Upper,
        Cpk,
        Status,
        Columns
    };
    enum Role {
        // The Status column's: how the last value stands against the limits (Verdict as int).
        VerdictRole = Qt::UserRole + 1,
        // Every cell's: its row's channel.
        ChannelRole,
    };

    explicit StatisticsModel(Measurements& measurements, QObject* parent = nullptr);

    // A row for the channel, before its first reading, so that its limits can be set.
    void addChannel(int channel);
    // The measurement took a reading: its row shows it at the next refresh.
    void taken(const Reading& reading);
    // Shows what changed since the last refresh.
    void refresh();
    // The statistics started afresh: every row shows it; the rows stay.
    void statisticsReset();

    int channelAt(int row) const { return m_rows.value(row); }
    int rowOf(int channel) const { return int(m_rows.indexOf(channel)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A limit as typed: empty for none, else a number with a decimal comma or point.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  signals:
    // A channel's limits changed: its verdicts count afresh, its chart shows them.
    void limitsChanged(int channel);
    // A limit typed was not taken, and why.
    void limitRefused(const QString& why);

  private:
    QString text(int channel, int column) const;
    Verdict lastVerdict(int channel) const;

    Measurements& m_measurements;
    QList<int> m_rows;              // the channel of each row
    QHash<int, QString> m_lastText; // the last reading of each channel: its value or its error
    QHash<int, QString> m_units;    // the unit of the last value
    QSet<int> m_changed;            // channels whose row has news
};
