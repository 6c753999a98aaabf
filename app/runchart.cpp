#include "runchart.h"

#include "texts/texts.h"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

RunChart::RunChart(QObject* parent) : QObject(parent), m_chart(new QChart) {
    m_chart->setObjectName(QStringLiteral("runChart"));
    m_timeAxis = new QDateTimeAxis(m_chart);
    m_timeAxis->setFormat(QStringLiteral("HH:mm:ss"));
    m_timeAxis->setTitleText(texts::timeAxis());
    m_valueAxis = new QValueAxis(m_chart);
    m_valueAxis->setTitleText(texts::valueAxis());
    QLocale german(QLocale::German, QLocale::Germany);
    german.setNumberOptions(QLocale::OmitGroupSeparator);
    m_chart->setLocale(german); // decimal commas, as in the table
    m_chart->setLocalizeNumbers(true);
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_chart->addAxis(m_valueAxis, Qt::AlignLeft);
    m_chart->legend()->setAlignment(Qt::AlignRight);
    // A time axis that is shown before any series is attached to it stays hidden for good
    // (Qt Charts 6.4): an empty series holds both axes from the start.
    auto* holder = new QLineSeries(m_chart);
    m_chart->addSeries(holder);
    holder->attachAxis(m_timeAxis);
    holder->attachAxis(m_valueAxis);
    for (QLegendMarker* marker : m_chart->legend()->markers(holder))
        marker->setVisible(false);
    // Whatever the axes do that the chart did not ask for is the user's zoom or move.
    const auto moved = [this] {
        if (!m_settingRange) userMoved();
    };
    connect(m_timeAxis, &QDateTimeAxis::rangeChanged, this, moved);
    connect(m_valueAxis, &QValueAxis::rangeChanged, this, moved);
}

RunChart::~RunChart() {
    // A chart never shown is this one's.
    if (m_chart && !m_chart->parent() && !m_chart->scene()) delete m_chart;
}

void RunChart::add(int channel, double msecs, double value) {
    m_runs[channel].add(msecs, value);
    m_changedRuns.insert(channel);
    m_changed = true;
}

void RunChart::setLimits(int channel, const Limits& limits) {
    m_limits[channel] = limits;
    m_fit = true;
    m_redrawAll = true;
    m_changed = true;
}

void RunChart::choose(const QList<int>& channels) {
    m_chosen = channels;
    // Other channels in the chart: the axes fit them, unless the user has moved the view.
    m_fit = true;
    m_redrawAll = true;
    m_changed = true;
}

void RunChart::clear() {
    for (RunSeries& run : m_runs)
        run.clear();
    showWhole();
}

void RunChart::showWhole() {
    m_following = true;
    m_fit = true;
    m_redrawAll = true;
    m_changed = true;
}

void RunChart::userMoved() {
    m_following = false;
    m_redrawAll = true;
    m_changed = true;
}

RunChart::Lines& RunChart::linesOf(int channel) {
    Lines& lines = m_lines[channel];
    if (lines.run) return lines;
    // Whatever the chart does to its axes as series join is no move of the user's.
    const bool settingRange = std::exchange(m_settingRange, true);
    const QString name = channel > 0 ? QString::number(channel) : texts::unknownChannel();
    lines.run = new QLineSeries(m_chart);
    lines.run->setName(texts::chartChannel(name));
    lines.lower = new QLineSeries(m_chart);
    lines.lower->setName(texts::lowerLimitSeries(name));
    lines.upper = new QLineSeries(m_chart);
    lines.upper->setName(texts::upperLimitSeries(name));
    for (QLineSeries* series : {lines.run, lines.lower, lines.upper}) {
        m_chart->addSeries(series);
        series->attachAxis(m_timeAxis);
        series->attachAxis(m_valueAxis);
    }
    QPen limitPen(lines.run->color());
    limitPen.setStyle(Qt::DashLine);
    limitPen.setWidth(1);
    for (QLineSeries* limit : {lines.lower, lines.upper})
        limit->setPen(limitPen);
    m_settingRange = settingRange;
    return lines;
}

QList<int> RunChart::shownChannels() const {
    QList<int> channels = m_runs.keys();
    std::sort(channels.begin(), channels.end());
    QList<int> shown;
    for (const int channel : channels)
        if ((m_chosen.isEmpty() || m_chosen.contains(channel)) && !m_runs[channel].isEmpty())
            shown << channel;
    return shown;
}

bool RunChart::fitAxes(const QList<int>& shown) {
    double first = HUGE_VAL, last = -HUGE_VAL, low = HUGE_VAL, high = -HUGE_VAL;
    for (const int channel : shown) {
        const RunSeries& run = m_runs[channel];
        first = std::min(first, run.points().constFirst().x());
        last = std::max(last, run.points().constLast().x());
        low = std::min(low, run.minY());
        high = std::max(high, run.maxY());
        const Limits limits = m_limits.value(channel);
        for (const auto& limit : {limits.lower, limits.upper}) {
            if (!limit) continue;
            low = std::min(low, *limit);
            high = std::max(high, *limit);
        }
    }
    // The axes change only when the readings leave them: each change makes the chart work out
    // every point of every series again. Time gets room ahead for the next readings. Fitted
    // anew, the value axis also narrows to what it shows now (a limit corrected, say).
    const bool fit = std::exchange(m_fit, false);
    const double from = double(m_timeAxis->min().toMSecsSinceEpoch());
    const double to = double(m_timeAxis->max().toMSecsSinceEpoch());
    const bool newTime = fit || first < from || last > to;
    const bool newValues = fit || low < m_valueAxis->min() || high > m_valueAxis->max();
    if (!newTime && !newValues) return false;
    // Emptied first, the runs are not worked out once more for the new axes.
    for (const int channel : shown)
        linesOf(channel).run->clear();
    m_settingRange = true;
    if (newTime) {
        const double span = std::max(last - first, 1000.0);
        // Seconds tell ticks apart from a run of ten seconds on; before, milliseconds do.
        m_timeAxis->setFormat(span < 10000 ? QStringLiteral("HH:mm:ss.zzz")
                                           : QStringLiteral("HH:mm:ss"));
        m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(qint64(std::floor(first))),
                             QDateTime::fromMSecsSinceEpoch(qint64(std::ceil(first + span * 1.1))));
    }
    if (newValues) {
        const double margin =
            high > low ? (high - low) * 0.05 : std::max(std::abs(high), 1.0) * 1e-3;
        m_valueAxis->setRange(low - margin, high + margin);
        // As many decimals as tell the ticks apart.
        const double step = (high - low + 2 * margin) / 4;
        const int decimals = std::clamp(int(std::ceil(-std::log10(step))) + 1, 0, 9);
        m_valueAxis->setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
    }
    m_settingRange = false;
    return true;
}

void RunChart::draw() {
    m_changed = false;
    const QList<int> shown = shownChannels();
    for (auto it = m_lines.begin(); it != m_lines.end(); ++it)
        if (!shown.contains(it.key()))
            for (QLineSeries* series : {it->run, it->lower, it->upper})
                series->setVisible(false);
    if (shown.isEmpty()) return;

    bool redrawAll = std::exchange(m_redrawAll, false);
    if (m_following && fitAxes(shown)) redrawAll = true;
    const QSet<int> changed = std::exchange(m_changedRuns, {});
    const double from = double(m_timeAxis->min().toMSecsSinceEpoch());
    const double to = double(m_timeAxis->max().toMSecsSinceEpoch());
    // The chart spends about a microsecond on each point it shows: the runs share a budget of
    // points, at most two a pixel column.
    const int width = std::max(100, int(m_chart->plotArea().width()));
    const int columns = std::clamp(int(kChartPoints / (2 * shown.size())), 50, width);
    for (const int channel : shown) {
        Lines& lines = linesOf(channel);
        if (redrawAll || changed.contains(channel) || !lines.run->isVisible())
            lines.run->replace(RunSeries::forScreen(m_runs[channel].points(), from, to, columns));
        lines.run->setVisible(true);
        const Limits limits = m_limits.value(channel);
        if (!redrawAll && lines.lower->isVisible() == limits.lower.has_value() &&
            lines.upper->isVisible() == limits.upper.has_value())
            continue;
        const auto place = [&](QLineSeries* line, const std::optional<double>& limit) {
            line->setVisible(limit.has_value());
            if (limit) line->replace({QPointF(from, *limit), QPointF(to, *limit)});
        };
        place(lines.lower, limits.lower);
        place(lines.upper, limits.upper);
    }
}
