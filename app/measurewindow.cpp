#include "measurewindow.h"

#include "app/csvrecording.h"
#include "app/decimalspinbox.h"
#include "app/filedialogs.h"
#include "app/filesave.h"
#include "app/runchart.h"
#include "app/runchartview.h"
#include "link/formstate.h"
#include "measure/channelrequest.h"
#include "measure/csvrecorder.h"
#include "measure/linesink.h"
#include "texts/texts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The status of a channel's last value in the colour of its verdict.
class VerdictColours final : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        if (index.column() == StatisticsModel::Status &&
            (role == Qt::BackgroundRole || role == Qt::ForegroundRole)) {
            if (role == Qt::ForegroundRole) return QColor(Qt::black);
            switch (Verdict(index.data(StatisticsModel::VerdictRole).toInt())) {
            case Verdict::Inside:
                return QColor(128, 230, 128);
            case Verdict::Outside:
                return QColor(255, 120, 120);
            default:
                return QColor(210, 210, 210);
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

QLocale german() {
    QLocale locale(QLocale::German, QLocale::Germany);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}
} // namespace

MeasureWindow::MeasureWindow(MeasureServices services, QWidget* parent)
    : QWidget(parent, Qt::Window), m_services(services),
      m_run(services.exchange, services.state, services.clock), m_statistics(m_run.measurements()),
      m_runChart(new RunChart(this)), m_recording(new CsvRecording(services.messages, this)) {
    m_redraw.setSingleShot(true);
    m_redraw.setInterval(kRedraw);
    buildControls();
    wire();
    updateControls();
}

MeasureWindow::~MeasureWindow() {
    m_run.stop();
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
    m_interval = new DecimalSpinBox(this);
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

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("table"));
    auto* coloured = new VerdictColours(this);
    coloured->setSourceModel(&m_statistics);
    m_table->setModel(coloured);
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    // Sized to the contents when rows come and their first readings, not at each new value:
    // that would measure every cell again each time.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    m_chartView = new RunChartView(m_runChart->chart(), this);
    m_chartView->setObjectName(QStringLiteral("chart"));
    m_chartView->setToolTip(texts::chartHint());
    m_chartView->setMinimumHeight(160);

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
}

void MeasureWindow::wire() {
    connect(&m_redraw, &QTimer::timeout, this, &MeasureWindow::redraw);
    connect(&m_run, &MeasureRun::readingTaken, this, &MeasureWindow::take);
    connect(&m_run, &MeasureRun::started, this, &MeasureWindow::updateControls);
    connect(&m_run, &MeasureRun::stopped, this, &MeasureWindow::updateControls);
    connect(m_recording, &CsvRecording::runningChanged, m_recordCsv, &QPushButton::setChecked);

    connect(&m_statistics, &StatisticsModel::limitRefused, this,
            [this](const QString& why) { showNotice(why, true); });
    connect(&m_statistics, &StatisticsModel::limitsChanged, this, [this](int channel) {
        showNotice(QString());
        m_runChart->setLimits(channel, m_run.measurements().limits(channel));
        m_resizeColumns = true; // Cpk may need room now
        scheduleRedraw();
    });
    connect(&m_statistics, &StatisticsModel::rowsInserted, this, [this] {
        m_resizeColumns = true;
        scheduleRedraw();
    });
    connect(&m_statistics, &StatisticsModel::dataChanged, this, &MeasureWindow::growColumns);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MeasureWindow::chooseChannels);

    connect(m_chartView, &RunChartView::userMoved, this, [this] {
        m_runChart->userMoved();
        scheduleRedraw();
    });
    connect(m_chartView, &RunChartView::wholeRunAsked, m_wholeRun, &QPushButton::click);

    connect(m_measure, &QPushButton::clicked, this, &MeasureWindow::measure);
    connect(m_halt, &QPushButton::clicked, &m_run, &MeasureRun::stop);
    connect(m_channels, &QLineEdit::returnPressed, this, &MeasureWindow::measure);
    connect(m_channels, &QLineEdit::textEdited, this, &MeasureWindow::checkChannels);
    connect(m_listen, &QCheckBox::toggled, this, [this](bool on) {
        m_run.setListening(on);
        checkChannels();
    });
    connect(m_resetStatistics, &QPushButton::clicked, this, &MeasureWindow::resetStatistics);
    connect(m_saveReadings, &QPushButton::clicked, this, &MeasureWindow::saveReadings);
    connect(m_recordCsv, &QPushButton::clicked, this, &MeasureWindow::recordCsv);
    connect(m_wholeRun, &QPushButton::clicked, this, [this] {
        m_runChart->showWhole();
        redraw();
    });
}

void MeasureWindow::connectionChanged(bool connected) {
    m_connected = connected;
    if (!connected) m_run.stop();
    updateControls();
    if (!connected) return;
    checkChannels();
    // As it was asked before the loss, not as the fields read now.
    if (std::exchange(m_resume, false) && !m_run.start()) showNotice(texts::noBoxToAsk(), true);
}

void MeasureWindow::portLost() {
    m_resume = m_run.running();
    m_run.stop();
}

void MeasureWindow::heard(const QString& text) {
    m_run.heard(text);
}

void MeasureWindow::shutDown() {
    m_connected = false;
    m_resume = false;
    m_run.stop();
    m_recording->stop();
    close();
}

void MeasureWindow::closeEvent(QCloseEvent* event) {
    // Closed, it asks nothing: the main window is as it would be without it.
    m_resume = false;
    m_run.stop();
    m_recording->stop();
    event->accept();
}

void MeasureWindow::updateControls() {
    const bool running = m_run.running();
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
    const ReadingStore& kept = m_run.kept();
    QString text = m_run.running() ? texts::measuringNotice(kept.size() + kept.dropped())
                                   : texts::stoppedNotice(kept.size() + kept.dropped());
    if (kept.dropped() > 0) text += texts::droppedNotice(kept.dropped());
    m_count->setText(text);
}

void MeasureWindow::measure() {
    if (m_run.running()) return;
    if (!m_connected) {
        showNotice(texts::notConnectedNotice(), true);
        return;
    }
    QList<int> channels;
    if (!(m_channels->text().trimmed().isEmpty() && m_listen->isChecked())) {
        const ChannelList list = ChannelList::parse(m_channels->text(), m_services.state.BoxMode);
        if (!list.ok()) {
            showNotice(list.error, true);
            return;
        }
        channels = list.channels;
    }
    m_run.setChannels(channels);
    m_run.setInterval(std::chrono::milliseconds(qRound64(m_interval->value() * 1000)));
    m_run.setMaker(m_maker->value());
    m_run.setListening(m_listen->isChecked());
    for (const int channel : channels)
        m_statistics.addChannel(channel); // its limits can be set before its first reading
    if (!m_run.start()) showNotice(texts::noBoxToAsk(), true);
}

void MeasureWindow::take(const Reading& reading, Verdict verdict) {
    m_statistics.taken(reading);
    m_recording->record(reading, verdict);
    const int channel =
        reading.channel > 0 && reading.channel < Measurements::kChannels ? reading.channel : 0;
    if (reading.value)
        m_runChart->add(channel, double(reading.at.toMSecsSinceEpoch()), *reading.value);
    scheduleRedraw();
}

void MeasureWindow::scheduleRedraw() {
    if (!m_redraw.isActive()) m_redraw.start();
}

void MeasureWindow::redraw() {
    m_redraw.stop();
    m_statistics.refresh();
    if (std::exchange(m_resizeColumns, false)) {
        m_table->resizeColumnsToContents();
        m_growColumns.clear();
        for (int column = 0; column < StatisticsModel::Columns; ++column)
            sizedFor(column);
    }
    for (const int column : std::exchange(m_growColumns, {})) {
        m_table->resizeColumnToContents(column);
        sizedFor(column);
    }
    if (m_runChart->changed()) m_runChart->draw();
    showCount();
}

void MeasureWindow::chooseChannels() {
    QList<int> chosen;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        chosen << index.data(StatisticsModel::ChannelRole).toInt();
    m_runChart->choose(chosen);
    scheduleRedraw();
}

int MeasureWindow::widthOf(int row, int column) const {
    const QAbstractItemView* view = m_table; // where the size an item needs is public
    return view->sizeHintForIndex(m_table->model()->index(row, column)).width();
}

void MeasureWindow::sizedFor(int column) {
    int widest = 0;
    for (int row = 0; row < m_statistics.rowCount(); ++row)
        widest = std::max(widest, widthOf(row, column));
    m_sizedFor[std::size_t(column)] = widest;
}

void MeasureWindow::growColumns(const QModelIndex& from, const QModelIndex& to) {
    // A value wider than its column was last sized for makes it grow.
    for (int row = from.row(); row <= to.row(); ++row)
        for (int column = from.column(); column <= to.column(); ++column)
            if (widthOf(row, column) > m_sizedFor[std::size_t(column)])
                m_growColumns.insert(column);
    if (!m_growColumns.isEmpty()) scheduleRedraw();
}

void MeasureWindow::resetStatistics() {
    m_run.resetStatistics();
    m_statistics.statisticsReset();
    m_runChart->clear();
    redraw();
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
            recorder.recordAll(m_run.kept());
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
