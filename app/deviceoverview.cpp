#include "app/deviceoverview.h"

#include "app/enterclicks.h"
#include "app/plaintooltip.h"
#include "boxtest/version.h"
#include "texts/chars.h"
#include "texts/texts.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

namespace {
enum Column { Port, Device, State, List, ById, Description, Maker, Ids, Serial, Driver, Columns };

// A port of a kind that says so is listed at once and leaves the list when its probe finds it
// missing or of no use.
bool listed(const SurveyedDevice& d) {
    using State = DeviceDiagnosis::State;
    if (d.listedUntilFoundUnusable)
        return d.diagnosis.state != State::Missing && d.diagnosis.state != State::Unusable;
    return d.diagnosis.listed();
}

QString listText(const SurveyedDevice& d) {
    switch (d.numbering) {
    case SurveyedDevice::Numbering::Numbered:
        return listed(d) ? texts::listedEntry() : texts::notListedEntry();
    case SurveyedDevice::Numbering::NoSystemPorts:
        return texts::notNumberedNoSystemPorts();
    case SurveyedDevice::Numbering::CameLater:
        return texts::notNumberedCameLater();
    case SurveyedDevice::Numbering::UnknownKind:
        return texts::notNumberedUnknownKind();
    }
    return {};
}

// The texts of one row, by column.
QStringList cells(const SurveyedDevice& d) {
    QStringList out(Columns);
    out[Port] = d.port > 0 ? texts::portEntry(d.port) : texts::noPortNumber();
    out[Device] = d.path;
    out[State] = d.diagnosis.summary();
    out[List] = listText(d);
    out[ById] = d.byId;
    out[Description] =
        d.description.isEmpty() && d.pseudoTerminal ? texts::pseudoTerminal() : d.description;
    out[Maker] = d.manufacturer;
    out[Ids] = texts::usbIds(d.vendorId, d.productId);
    out[Serial] = d.serialNumber;
    out[Driver] = d.driver;
    return out;
}
} // namespace

DeviceOverview::DeviceOverview(PortMap map, const PortKinds& kinds, const SystemFacts& system,
                               const OpenRecord& opened, QWidget* parent)
    : QDialog(parent), m_map(std::move(map)), m_kinds(kinds), m_system(system), m_opened(opened) {
    setObjectName(QStringLiteral("DeviceOverview"));
    setWindowTitle(texts::overviewTitle());
    // The main window's font: a window of its own does not take it over by itself.
    if (parent) setFont(parent->font());
    auto* layout = new QVBoxLayout(this);

    auto* intro = new QLabel(texts::overviewIntro(), this);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    m_table = new QTableWidget(0, Columns, this);
    m_table->setObjectName(QStringLiteral("devices"));
    m_table->setHorizontalHeaderLabels(texts::overviewColumns());
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setWordWrap(false);
    m_table->setTabKeyNavigation(false); // Tab leaves the table; the arrow keys move in it
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // A narrow column keeps both ends of a device's path; the whole text is in the tooltip.
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    for (int column = 0; column < Columns; ++column)
        m_table->horizontalHeaderItem(column)->setToolTip(
            plainToolTip(texts::overviewColumns().at(column)));
    layout->addWidget(m_table, 3);

    m_details = new QPlainTextEdit(this);
    m_details->setObjectName(QStringLiteral("details"));
    m_details->setReadOnly(true); // still selectable: the remedy can be copied
    layout->addWidget(m_details, 2);

    auto* buttons = new QDialogButtonBox(this);
    m_refresh = buttons->addButton(texts::overviewRefresh(), QDialogButtonBox::ActionRole);
    m_refresh->setObjectName(QStringLiteral("refresh"));
    QPushButton* close = buttons->addButton(texts::overviewClose(), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("close"));
    for (QPushButton* button : {m_refresh, close})
        new EnterClicks(button);
    // Which version runs, for a support call.
    auto* version = new QLabel(texts::programVersion(QStringLiteral(BOXTEST_VERSION)), this);
    version->setObjectName(QStringLiteral("version"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(version);
    bottom->addWidget(buttons, 1);
    layout->addLayout(bottom);

    connect(m_refresh, &QPushButton::clicked, this, &DeviceOverview::refresh);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &DeviceOverview::showDetails);
    refresh();
    fitToScreen();
}

void DeviceOverview::refresh() {
    const int chosen = std::max(0, m_table->currentRow());
    m_devices = surveyDevices(m_map, m_kinds, m_system, m_opened);
    const QSignalBlocker quiet(m_table);
    m_table->setRowCount(int(m_devices.size()));
    QList<bool> used(Columns, false);
    for (int row = 0; row < m_devices.size(); ++row) {
        const QStringList texts = cells(m_devices.at(row));
        for (int column = 0; column < Columns; ++column) {
            auto* item = new QTableWidgetItem(texts.at(column));
            // A cell too narrow for its text shows it in full as its tooltip.
            item->setToolTip(plainToolTip(texts.at(column)));
            m_table->setItem(row, column, item);
            used[column] = used[column] || !texts.at(column).isEmpty();
        }
    }
    // A column no device has anything in takes no room.
    for (int column = 0; column < Columns; ++column)
        m_table->setColumnHidden(column, column > List && !used[column]);
    fitColumns(m_table->viewport()->width(), naturalWidths());
    if (!m_devices.isEmpty()) m_table->selectRow(std::min(chosen, int(m_devices.size()) - 1));
    showDetails();
}

QList<int> DeviceOverview::naturalWidths() {
    QList<int> out(Columns, 0);
    for (int column = 0; column < Columns; ++column) {
        if (m_table->isColumnHidden(column)) continue;
        m_table->resizeColumnToContents(column);
        out[column] = m_table->columnWidth(column);
    }
    return out;
}

void DeviceOverview::fitColumns(int width, const QList<int>& natural) {
    const int total = std::accumulate(natural.cbegin(), natural.cend(), 0);
    // The widest columns give way first, down to one cap for all of them: their cells end in
    // "…", with the whole text in the tooltip and below the table.
    int cap = *std::max_element(natural.cbegin(), natural.cend());
    if (total > width) {
        const int narrowest = fontMetrics().horizontalAdvance(QStringLiteral("Com 99 …"));
        int low = narrowest;
        int high = cap;
        while (low < high) {
            const int middle = (low + high + 1) / 2;
            int sum = 0;
            for (const int w : natural)
                sum += std::min(w, middle);
            if (sum <= width)
                low = middle;
            else
                high = middle - 1;
        }
        cap = low;
    }
    for (int column = 0; column < Columns; ++column)
        if (!m_table->isColumnHidden(column))
            m_table->setColumnWidth(column, std::min(natural[column], cap));
}

void DeviceOverview::fitToScreen() {
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    if (!screen) return;
    // Room for the window's frame and title bar, which the window system adds.
    const QRect available = screen->availableGeometry();
    const QSize most(available.width() - 2 * kFrameAllowance.width(),
                     available.height() - 2 * kFrameAllowance.height());

    // What the table needs around its columns, and the rest of the window around the table.
    const QMargins margins = layout()->contentsMargins();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_table);
    const int around = margins.left() + margins.right() + 2 * m_table->frameWidth() + scrollBar;
    const QList<int> natural = naturalWidths();
    const int columns = std::accumulate(natural.cbegin(), natural.cend(), 0);
    const int width = std::min(most.width(), std::max(sizeHint().width(), columns + around));
    fitColumns(width - around, natural);

    const int rows = std::min(int(m_devices.size()), 8) + 1;
    const int tableHeight = m_table->horizontalHeader()->sizeHint().height() +
                            rows * m_table->verticalHeader()->defaultSectionSize() +
                            2 * m_table->frameWidth();
    const int wanted = sizeHint().height() - m_table->sizeHint().height() + tableHeight;
    resize(width, std::min(most.height(), std::max(wanted, minimumSizeHint().height())));
}

void DeviceOverview::showDetails() {
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_devices.size()) {
        m_details->clear();
        return;
    }
    const SurveyedDevice& d = m_devices.at(row);
    const QStringList labels = texts::overviewColumns();
    const QStringList values = cells(d);
    QStringList lines;
    lines << (d.port > 0 ? texts::portAndDevice(d.port, d.path) : d.path);
    lines << d.diagnosis.explanation();
    lines << texts::detailLine(labels.at(List), values.at(List));
    for (int column = ById; column < Columns; ++column)
        if (!values.at(column).isEmpty())
            lines << texts::detailLine(labels.at(column), values.at(column));
    QString text = lines.join(QChar('\n'));
    m_details->setPlainText(text.replace(CR, QChar('\n')));
}
