#include "app/deviceoverview.h"

#include "app/enterclicks.h"
#include "texts/chars.h"
#include "texts/texts.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
enum Column { Port, Device, State, List, ById, Description, Maker, Ids, Serial, Driver, Columns };

QString listText(const SurveyedDevice& d) {
    switch (d.numbering) {
    case SurveyedDevice::Numbering::Numbered:
        return d.diagnosis.listed() ? texts::listedEntry() : texts::notListedEntry();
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

DeviceOverview::DeviceOverview(PortMap map, const SystemFacts& system, const OpenRecord& opened,
                               QWidget* parent)
    : QDialog(parent), m_map(std::move(map)), m_system(system), m_opened(opened) {
    setObjectName(QStringLiteral("DeviceOverview"));
    setWindowTitle(texts::overviewTitle());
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
    layout->addWidget(buttons);

    connect(m_refresh, &QPushButton::clicked, this, &DeviceOverview::refresh);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &DeviceOverview::showDetails);
    resize(980, 480);
    refresh();
}

void DeviceOverview::refresh() {
    const int chosen = std::max(0, m_table->currentRow());
    m_devices = surveyDevices(m_map, m_system, m_opened);
    const QSignalBlocker quiet(m_table);
    m_table->setRowCount(int(m_devices.size()));
    for (int row = 0; row < m_devices.size(); ++row) {
        const QStringList texts = cells(m_devices.at(row));
        for (int column = 0; column < Columns; ++column)
            m_table->setItem(row, column, new QTableWidgetItem(texts.at(column)));
    }
    m_table->resizeColumnsToContents();
    for (int column = 0; column < Columns; ++column)
        m_table->setColumnWidth(column, std::min(m_table->columnWidth(column), 320));
    if (!m_devices.isEmpty()) m_table->selectRow(std::min(chosen, int(m_devices.size()) - 1));
    showDetails();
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
