#include "measurewindow.h"

#include "app/csvrecording.h"
#include "app/filedialogs.h"
#include "app/filesave.h"
#include "app/runchartview.h"
#include "link/formstate.h"
#include "measure/channelrequest.h"
#include "measure/csvrecorder.h"
#include "measure/linesink.h"
#include "texts/texts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTimeAxis>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {
const QColor kInside(128, 230, 128);
const QColor kOutside(255, 120, 120);
const QColor kNone(210, 210, 210);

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

// A limit as typed, with a decimal comma or point; empty for none.
std::optional<std::optional<double>> readLimit(const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) return std::optional<double>();
    bool ok = false;
    double value = german().toDouble(text, &ok);
    if (!ok) value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return std::optional<double>(value);
}
} // namespace

MeasureWindow::MeasureWindow(MeasureServices services, QWidget* parent)
    : QWidget(parent, Qt::Window), m_services(services),
      m_session(services.exchange, services.state, services.clock),
      m_recording(new CsvRecording(services.messages, this)) {
    m_redraw.setSingleShot(true);
    m_redraw.setInterval(kRedraw);
    connect(&m_redraw, &QTimer::timeout, this, &MeasureWindow::redraw);
    buildControls();
    connect(&m_session, &MeasureSession::readingTaken, this, &MeasureWindow::take);
    connect(&m_session, &MeasureSession::started, this, &MeasureWindow::updateControls);
    connect(&m_session, &MeasureSession::stopped, this, &MeasureWindow::updateControls);
    connect(m_recording, &CsvRecording::runningChanged, m_recordCsv, &QPushButton::setChecked);
    updateControls();
}

MeasureWindow::~MeasureWindow() {
    m_session.stop();
}

void MeasureWindow::buildControls() {
    setObjectName(QStringLiteral("Messwerte"));
    setWindowTitle(texts::measureTitle());
    // Wide enough for every column of the table, as far as the screen allows.
    QSize size(1100, 680);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize());
    resize(size);

    m_channels = new QLineEdit(QStringLiteral("1"), this);
    m_channels->setObjectName(QStringLiteral("channels"));
    m_channels->setToolTip(texts::channelsHint());
    m_interval = new QDoubleSpinBox(this);
    m_interval->setObjectName(QStringLiteral("interval"));
    m_interval->setLocale(german());
    m_interval->setRange(0, 3600);
    m_interval->setDecimals(1);
    m_interval->setSingleStep(0.5);
    m_interval->setValue(1);
    m_interval->setSuffix(QStringLiteral(" s"));
    m_interval->setToolTip(texts::intervalHint());
    m_maker = new QSpinBox(this);
    m_maker->setObjectName(QStringLiteral("maker"));
    m_maker->setRange(1, ChannelRequest::kHighestMaker);
    m_maker->setValue(ChannelRequest::kDefaultMaker);
    m_maker->setToolTip(texts::makerHint());
    m_listen = new QCheckBox(texts::listenCaption(), this);
    m_listen->setObjectName(QStringLiteral("listen"));
    m_listen->setToolTip(texts::listenHint());
    m_measure = new QPushButton(texts::measureCaption(), this);
    m_measure->setObjectName(QStringLiteral("measure"));
    m_measure->setDefault(true);
    m_halt = new QPushButton(texts::haltCaption(), this);
    m_halt->setObjectName(QStringLiteral("halt"));

    auto* fields = new QHBoxLayout;
    auto labelled = [&](const QString& caption, QWidget* w) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(w);
        fields->addWidget(label);
        fields->addWidget(w);
    };
    labelled(texts::channelsLabel(), m_channels);
    labelled(texts::intervalLabel(), m_interval);
    labelled(texts::makerLabel(), m_maker);
    fields->addWidget(m_listen);
    fields->addStretch();
    fields->addWidget(m_measure);
    fields->addWidget(m_halt);

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setTextFormat(Qt::PlainText); // it may quote what the user typed
    m_notice->setWordWrap(true);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("count"));
    m_count->setTextFormat(Qt::PlainText);
    auto* notices = new QHBoxLayout;
    notices->addWidget(m_notice, 1);
    notices->addWidget(m_count);

    m_table = new QTableWidget(0, Columns, this);
    m_table->setObjectName(QStringLiteral("table"));
    m_table->setHorizontalHeaderLabels(texts::measureColumns());
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    // Sized to the contents when rows come and their first readings, not at each new value:
    // that would measure every cell again each time.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    connect(m_table, &QTableWidget::itemChanged, this, &MeasureWindow::limitEdited);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
        // Other channels in the chart: the axes fit them, unless the user has moved the view.
        m_fitRange = true;
        m_chartChanged = true;
        m_redrawAllRuns = true;
        scheduleRedraw();
    });

    m_chart = new QChart;
    m_chart->setObjectName(QStringLiteral("runChart"));
    m_timeAxis = new QDateTimeAxis(m_chart);
    m_timeAxis->setFormat(QStringLiteral("HH:mm:ss"));
    m_timeAxis->setTitleText(texts::timeAxis());
    m_valueAxis = new QValueAxis(m_chart);
    m_valueAxis->setTitleText(texts::valueAxis());
    m_chart->setLocale(german()); // decimal commas, as in the table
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
    m_chartView = new RunChartView(m_chart, this);
    m_chartView->setObjectName(QStringLiteral("chart"));
    m_chartView->setToolTip(texts::chartHint());
    m_chartView->setMinimumHeight(160);
    const auto userMoved = [this] {
        if (m_settingRange) return;
        m_following = false;
        m_redrawAllRuns = true;
        m_chartChanged = true;
        scheduleRedraw();
    };
    connect(m_timeAxis, &QDateTimeAxis::rangeChanged, this, userMoved);
    connect(m_valueAxis, &QValueAxis::rangeChanged, this, userMoved);
    connect(m_chartView, &RunChartView::userMoved, this, userMoved);
    connect(m_chartView, &RunChartView::wholeRunAsked, this, &MeasureWindow::showWholeRun);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_table);
    splitter->addWidget(m_chartView);
    splitter->setStretchFactor(1, 1);

    m_resetStatistics = new QPushButton(texts::resetStatisticsCaption(), this);
    m_resetStatistics->setObjectName(QStringLiteral("resetStatistics"));
    m_saveReadings = new QPushButton(texts::saveReadingsCaption(), this);
    m_saveReadings->setObjectName(QStringLiteral("saveReadings"));
    m_recordCsv = new QPushButton(texts::recordCsvCaption(), this);
    m_recordCsv->setObjectName(QStringLiteral("recordCsv"));
    m_recordCsv->setCheckable(true);
    m_wholeRun = new QPushButton(texts::wholeRunCaption(), this);
    m_wholeRun->setObjectName(QStringLiteral("wholeRun"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_resetStatistics, m_saveReadings, m_recordCsv})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_wholeRun);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(notices);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    connect(m_measure, &QPushButton::clicked, this, &MeasureWindow::measure);
    connect(m_halt, &QPushButton::clicked, this, &MeasureWindow::halt);
    connect(m_channels, &QLineEdit::returnPressed, this, &MeasureWindow::measure);
    connect(m_channels, &QLineEdit::textEdited, this, &MeasureWindow::checkChannels);
    connect(m_listen, &QCheckBox::toggled, this, [this](bool on) {
        m_session.setListening(on);
        checkChannels();
    });
    connect(m_resetStatistics, &QPushButton::clicked, this, &MeasureWindow::resetStatistics);
    connect(m_saveReadings, &QPushButton::clicked, this, &MeasureWindow::saveReadings);
    connect(m_recordCsv, &QPushButton::clicked, this, &MeasureWindow::recordCsv);
    connect(m_wholeRun, &QPushButton::clicked, this, &MeasureWindow::showWholeRun);
}

void MeasureWindow::connectionChanged(bool connected) {
    m_connected = connected;
    if (!connected) m_session.stop();
    updateControls();
    if (connected) checkChannels();
}

void MeasureWindow::heard(const QString& text) {
    m_session.heard(text);
}

void MeasureWindow::shutDown() {
    m_connected = false;
    m_session.stop();
    m_recording->stop();
    close();
}

void MeasureWindow::closeEvent(QCloseEvent* event) {
    // Closed, it asks nothing: the main window is as it would be without it.
    m_session.stop();
    m_recording->stop();
    event->accept();
}

void MeasureWindow::updateControls() {
    const bool running = m_session.running();
    m_measure->setEnabled(m_connected && !running);
    m_halt->setEnabled(running);
    m_channels->setReadOnly(running);
    m_interval->setEnabled(!running);
    m_maker->setEnabled(!running && m_services.state.BoxMode == BoxModes::Zelk);
    if (!m_connected)
        showNotice(texts::notConnectedNotice(), true);
    else if (running)
        showNotice(QString());
    showCount();
}

void MeasureWindow::checkChannels() {
    if (!m_connected) return;
    if (m_channels->text().trimmed().isEmpty() && m_listen->isChecked()) {
        showNotice(QString());
        return;
    }
    const ChannelList list = ChannelList::parse(m_channels->text(), m_services.state.BoxMode);
    showNotice(list.error, !list.ok());
}

void MeasureWindow::showNotice(const QString& text, bool error) {
    m_notice->setText(text);
    QPalette palette = m_notice->palette();
    palette.setColor(QPalette::WindowText, error ? QColor(170, 0, 0) : QColor(Qt::black));
    m_notice->setPalette(palette);
}

void MeasureWindow::showCount() {
    QString text = m_session.running() ? texts::measuringNotice(m_store.size() + m_store.dropped())
                                       : texts::stoppedNotice(m_store.size() + m_store.dropped());
    if (m_store.dropped() > 0) text += texts::droppedNotice(m_store.dropped());
    m_count->setText(text);
}

bool MeasureWindow::measure() {
    if (m_session.running()) return true;
    if (!m_connected) {
        showNotice(texts::notConnectedNotice(), true);
        return false;
    }
    QList<int> channels;
    if (!(m_channels->text().trimmed().isEmpty() && m_listen->isChecked())) {
        const ChannelList list = ChannelList::parse(m_channels->text(), m_services.state.BoxMode);
        if (!list.ok()) {
            showNotice(list.error, true);
            return false;
        }
        channels = list.channels;
    }
    m_session.setChannels(channels);
    m_session.setInterval(std::chrono::milliseconds(qRound64(m_interval->value() * 1000)));
    m_session.setMaker(m_maker->value());
    m_session.setListening(m_listen->isChecked());
    for (const int channel : channels)
        fillRow(channel); // its limits can be set before its first reading
    if (!m_session.start()) {
        showNotice(texts::noBoxToAsk(), true);
        return false;
    }
    return true;
}

void MeasureWindow::halt() {
    m_session.stop();
}

void MeasureWindow::take(const Reading& reading) {
    const int channel =
        reading.channel > 0 && reading.channel < Measurements::kChannels ? reading.channel : 0;
    const Verdict verdict = m_measurements.add(reading);
    const ChannelStats& stats = m_measurements.stats(channel);
    if (stats.count() + stats.errors() == 1) m_resizeColumns = true;
    m_store.add(reading, verdict);
    m_recording->record(reading, verdict);
    if (reading.value) {
        m_runs[channel].add(double(reading.at.toMSecsSinceEpoch()), *reading.value);
        m_units[channel] = reading.unit;
        m_lastText[channel] = german().toString(*reading.value, 'g', 10);
        m_changedRuns.insert(channel);
        m_chartChanged = true;
    } else {
        m_lastText[channel] = reading.error;
    }
    m_changed.insert(channel);
    scheduleRedraw();
}

void MeasureWindow::scheduleRedraw() {
    if (!m_redraw.isActive()) m_redraw.start();
}

void MeasureWindow::redraw() {
    m_redraw.stop();
    const QSet<int> changed = std::exchange(m_changed, {});
    for (const int channel : changed)
        fillRow(channel);
    if (std::exchange(m_resizeColumns, false)) {
        m_table->resizeColumnsToContents();
        m_growColumns.clear();
        for (int column = 0; column < Columns; ++column)
            sizedFor(column);
    }
    for (const int column : std::exchange(m_growColumns, {})) {
        m_table->resizeColumnToContents(column);
        sizedFor(column);
    }
    if (std::exchange(m_chartChanged, false)) drawChart();
    showCount();
}

void MeasureWindow::resetStatistics() {
    m_measurements.resetStatistics();
    m_store.clear();
    for (RunSeries& run : m_runs)
        run.clear();
    m_lastText.clear();
    m_units.clear();
    for (const int channel : std::as_const(m_rows))
        fillRow(channel);
    m_following = true;
    m_fitRange = true;
    m_chartChanged = true;
    redraw();
}

QString MeasureWindow::channelName(int channel) const {
    return channel > 0 ? QString::number(channel) : texts::unknownChannel();
}

int MeasureWindow::rowOf(int channel) {
    const qsizetype found = m_rows.indexOf(channel);
    if (found >= 0) return int(found);
    // In ascending order, with the readings of no known channel last.
    const auto before = [](int a, int b) { return a != 0 && (b == 0 || a < b); };
    const auto at = std::upper_bound(m_rows.begin(), m_rows.end(), channel, before);
    const int row = int(at - m_rows.begin());
    m_rows.insert(row, channel);
    m_resizeColumns = true;
    scheduleRedraw();
    const bool filling = std::exchange(m_filling, true);
    m_table->insertRow(row);
    for (int column = 0; column < Columns; ++column) {
        auto* item = new QTableWidgetItem;
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        if (column == Lower || column == Upper) flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        if (column != Channel && column != Unit && column != Status)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_table->setItem(row, column, item);
    }
    m_filling = filling;
    return row;
}

int MeasureWindow::widthOf(int row, int column) const {
    const QAbstractItemView* view = m_table; // where the size an item needs is public
    return view->sizeHintForIndex(m_table->model()->index(row, column)).width();
}

void MeasureWindow::sizedFor(int column) {
    int widest = 0;
    for (int row = 0; row < m_table->rowCount(); ++row)
        widest = std::max(widest, widthOf(row, column));
    m_sizedFor[column] = widest;
}

void MeasureWindow::fillRow(int channel) {
    const int row = rowOf(channel);
    const ChannelStats& stats = m_measurements.stats(channel);
    const Limits limits = m_measurements.limits(channel);
    const QLocale locale = german();
    const bool filling = std::exchange(m_filling, true);
    const auto set = [&](int column, const QString& text) {
        m_table->item(row, column)->setText(text);
        // A value wider than the column was last sized for makes it grow; a column the user
        // made narrower stays so until then.
        if (widthOf(row, column) > m_sizedFor[column]) m_growColumns.insert(column);
    };
    set(Channel, channelName(channel));
    set(Last, m_lastText.value(channel));
    set(Unit, m_units.value(channel));
    set(Count, locale.toString(stats.count()));
    set(Errors, locale.toString(stats.errors()));
    set(Min, shown(stats.min()));
    set(Max, shown(stats.max()));
    set(Mean, shown(stats.mean()));
    set(Deviation, shown(stats.standardDeviation(), 4));
    set(Range, shown(stats.range()));
    set(Lower, shown(limits.lower));
    set(Upper, shown(limits.upper));
    set(Cpk, shown(stats.cpk(limits), 3));

    // The last value against the limits as they are now.
    QString status = QStringLiteral("–");
    QColor colour = kNone;
    if (stats.count() > 0 && !limits.any()) {
        status = texts::noLimitsStatus();
    } else if (stats.count() > 0) {
        Reading last;
        last.value = stats.last();
        const bool inside = limits.judge(last) == Verdict::Inside;
        status = inside ? texts::csvInside() : texts::csvOutside();
        colour = inside ? kInside : kOutside;
    }
    QTableWidgetItem* cell = m_table->item(row, Status);
    cell->setText(status);
    cell->setBackground(colour);
    cell->setForeground(QColor(Qt::black));
    m_filling = filling;
}

void MeasureWindow::limitEdited(QTableWidgetItem* item) {
    if (m_filling || (item->column() != Lower && item->column() != Upper)) return;
    const int channel = m_rows.value(item->row());
    Limits limits = m_measurements.limits(channel);
    const auto value = readLimit(item->text());
    if (!value) {
        showNotice(texts::limitUnreadable(item->text()), true);
        fillRow(channel);
        return;
    }
    (item->column() == Lower ? limits.lower : limits.upper) = *value;
    if (const QString wrong = limits.check(); !wrong.isEmpty()) {
        showNotice(wrong, true);
        fillRow(channel);
        return;
    }
    showNotice(QString());
    m_measurements.setLimits(channel, limits);
    fillRow(channel);
    m_resizeColumns = true; // Cpk may need room now
    m_redrawAllRuns = true;
    m_chartChanged = true;
    scheduleRedraw();
}

MeasureWindow::ChartLines& MeasureWindow::linesOf(int channel) {
    ChartLines& lines = m_lines[channel];
    if (lines.run) return lines;
    // Whatever the chart does to its axes as series join is no move of the user's.
    const bool settingRange = std::exchange(m_settingRange, true);
    const QString name = channelName(channel);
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

QList<int> MeasureWindow::shownChannels() const {
    QList<int> chosen;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        chosen << m_rows.value(index.row());
    QList<int> shown;
    for (const int channel : m_rows)
        if (chosen.isEmpty() || chosen.contains(channel))
            if (const RunSeries* r = run(channel); r && !r->isEmpty()) shown << channel;
    return shown;
}

void MeasureWindow::drawChart() {
    const QList<int> shown = shownChannels();
    for (auto it = m_lines.begin(); it != m_lines.end(); ++it)
        if (!shown.contains(it.key()))
            for (QLineSeries* series : {it->run, it->lower, it->upper})
                series->setVisible(false);
    if (shown.isEmpty()) return;

    bool redrawAll = std::exchange(m_redrawAllRuns, false);
    if (m_following) {
        double first = HUGE_VAL, last = -HUGE_VAL, low = HUGE_VAL, high = -HUGE_VAL;
        for (const int channel : shown) {
            const RunSeries& run = m_runs[channel];
            first = std::min(first, run.points().constFirst().x());
            last = std::max(last, run.points().constLast().x());
            low = std::min(low, run.minY());
            high = std::max(high, run.maxY());
            const Limits limits = m_measurements.limits(channel);
            for (const auto& limit : {limits.lower, limits.upper}) {
                if (!limit) continue;
                low = std::min(low, *limit);
                high = std::max(high, *limit);
            }
        }
        // The axes change only when the readings leave them: each change makes the chart work
        // out every point of every series again. Time gets room ahead for the next readings.
        const bool fit = std::exchange(m_fitRange, false);
        const double from = double(m_timeAxis->min().toMSecsSinceEpoch());
        const double to = double(m_timeAxis->max().toMSecsSinceEpoch());
        const bool newTime = fit || first < from || last > to;
        const bool newValues = fit || low < m_valueAxis->min() || high > m_valueAxis->max();
        if (newTime || newValues) {
            // Emptied first, the runs are not worked out once more for the new axes.
            for (const int channel : shown)
                linesOf(channel).run->clear();
            m_settingRange = true;
            if (newTime) {
                const double span = std::max(last - first, 1000.0);
                // Seconds tell ticks apart from a run of ten seconds on; before, milliseconds do.
                m_timeAxis->setFormat(span < 10000 ? QStringLiteral("HH:mm:ss.zzz")
                                                   : QStringLiteral("HH:mm:ss"));
                m_timeAxis->setRange(
                    QDateTime::fromMSecsSinceEpoch(qint64(std::floor(first))),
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
            redrawAll = true;
        }
    }
    const QSet<int> changed = std::exchange(m_changedRuns, {});
    const double from = double(m_timeAxis->min().toMSecsSinceEpoch());
    const double to = double(m_timeAxis->max().toMSecsSinceEpoch());
    // The chart spends about a microsecond on each point it shows: the runs share a budget of
    // points, at most two a pixel column.
    const int width = std::max(100, int(m_chart->plotArea().width()));
    const int columns = std::clamp(int(kChartPoints / (2 * shown.size())), 50, width);
    for (const int channel : shown) {
        ChartLines& lines = linesOf(channel);
        if (redrawAll || changed.contains(channel) || !lines.run->isVisible())
            lines.run->replace(RunSeries::forScreen(m_runs[channel].points(), from, to, columns));
        lines.run->setVisible(true);
        if (!redrawAll &&
            lines.lower->isVisible() == m_measurements.limits(channel).lower.has_value() &&
            lines.upper->isVisible() == m_measurements.limits(channel).upper.has_value())
            continue;
        const Limits limits = m_measurements.limits(channel);
        const auto place = [&](QLineSeries* line, const std::optional<double>& limit) {
            line->setVisible(limit.has_value());
            if (limit) line->replace({QPointF(from, *limit), QPointF(to, *limit)});
        };
        place(lines.lower, limits.lower);
        place(lines.upper, limits.upper);
    }
}

void MeasureWindow::showWholeRun() {
    m_following = true;
    m_fitRange = true;
    m_chartChanged = true;
    redraw();
}

const RunSeries* MeasureWindow::run(int channel) const {
    const auto it = m_runs.constFind(channel);
    return it == m_runs.cend() ? nullptr : &*it;
}

void MeasureWindow::saveReadings() {
    const QDir folder(m_folder.isEmpty() ? QDir::homePath() : m_folder);
    const QString path = m_services.files.saveFileName(
        texts::saveReadingsTitle(), folder.filePath(texts::proposedReadingsName()),
        texts::csvFilter());
    if (path.isEmpty()) return;
    m_folder = QFileInfo(path).absolutePath();
    saveAsking(
        m_services.messages, path,
        [this] {
            MemoryLineSink sink;
            CsvRecorder recorder(sink);
            recorder.writeHeader();
            recorder.recordAll(m_store);
            return sink.data();
        },
        texts::readingsSaveFailed);
}

void MeasureWindow::recordCsv(bool on) {
    if (!on) {
        m_recording->stop();
        return;
    }
    m_recordCsv->setChecked(false); // until the recording runs
    const QDir folder(m_folder.isEmpty() ? QDir::homePath() : m_folder);
    const QString path = m_services.files.appendFileName(
        texts::csvRecordTitle(), folder.filePath(texts::proposedCsvRecordName()),
        texts::csvFilter());
    if (path.isEmpty()) return;
    m_folder = QFileInfo(path).absolutePath();
    m_recording->start(path);
}
