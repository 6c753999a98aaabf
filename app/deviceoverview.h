#pragma once

#include "link/devicesurvey.h"
#include "link/portmap.h"

#include <QDialog>
#include <QList>
#include <QSize>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class OpenRecord;
class PortKinds;
class SystemFacts;

// The program's own overview of the serial devices, where there is no Windows device manager:
// one row per device in the port list's numbering, what the system knows of it and whether it
// can be used, and below everything about the chosen device with the remedy where there is
// one. Device names and descriptions come from the system and show as plain text.
class DeviceOverview : public QDialog {
    Q_OBJECT
  public:
    // kinds tell the state of each numbered port; kinds, system and opened must outlive the
    // overview.
    DeviceOverview(PortMap map, const PortKinds& kinds, const SystemFacts& system,
                   const OpenRecord& opened, QWidget* parent = nullptr);

    // Looks at every device afresh, opening none.
    void refresh();

  private:
    void showDetails();
    // What each column needs for its widest text; 0 for a hidden one.
    QList<int> naturalWidths();
    // Column widths that add up to no more than `width` where the columns need more than that
    // (`natural`, from naturalWidths()).
    void fitColumns(int width, const QList<int>& natural);
    // The opening size: what the devices need, within the screen's free area.
    void fitToScreen();

    static constexpr QSize kFrameAllowance{16, 32};

    PortMap m_map;
    const PortKinds& m_kinds;
    const SystemFacts& m_system;
    const OpenRecord& m_opened;
    QList<SurveyedDevice> m_devices;
    QTableWidget* m_table;
    QPlainTextEdit* m_details;
    QPushButton* m_refresh;
};
