#pragma once

#include "app/eventcombo.h"
#include "app/form1.h"
#include "app/measurewindow.h"
#include "link/anycomport.h"
#include "link/qtcomport.h"
#include "tests/support/app/fakes.h"
#include "tests/support/link/fakes.h"

#include <QAbstractItemView>
#include <QTest>
#include <utility>

// Chooses an entry of a combo box the way the user does: opens its list, moves to the entry
// there and presses Enter.
inline void chooseFromList(QComboBox* combo, const QString& entry) {
    const int index = combo->findText(entry);
    if (index < 0) qFatal("no entry %s", qPrintable(entry));
    combo->showPopup();
    combo->view()->setCurrentIndex(combo->model()->index(index, combo->modelColumn()));
    QTest::keyClick(combo->view(), Qt::Key_Return);
}

// What the window of a rig knows of its ports: the program's port has its own directory; beside
// a fake port stands the rig's fake, which also stands beside a serial port alone, naming the
// devices of its map.
inline PortDirectory& directoryOf(AnyComPort& port, FakePortDirectory& fake) {
    Q_UNUSED(fake);
    return port.directory();
}
inline PortDirectory& directoryOf(FakeComPort& port, FakePortDirectory& fake) {
    Q_UNUSED(port);
    return fake;
}
inline PortDirectory& directoryOf(QtComPort& port, FakePortDirectory& fake) {
    fake.names = [&port](int16_t n) { return port.deviceName(n); };
    return fake;
}

// The window on a port of the test's choice, with message boxes and file dialogs answered by a
// script, and a shell and a clipboard that only record. Start-up is left to the test, which may
// prepare the port first.
template <typename Port, typename TheClock = SteadyClock> struct WindowRig {
    Port port;
    FakePortDirectory directory; // see directoryOf()
    FakeMessageBoxes messages;
    FakeShell shell;
    TheClock clock;
    FakeClipboard clipboard;
    FakeFileDialogs fileDialogs;
    Form1 form{
        {port, directoryOf(port, directory), messages, shell, clock, clipboard, fileDialogs}};

    template <typename... Args>
    explicit WindowRig(Args&&... args) : port(std::forward<Args>(args)...) {}

    template <typename T = QWidget> T* get(const QString& name) const {
        auto* w = form.template findChild<T*>(name);
        if (!w) qFatal("no control %s", qPrintable(name));
        return w;
    }
    void choose(const QString& entry) { chooseFromList(get<EventCombo>("ComAus"), entry); }
    MeasureWindow& openMeasureWindow() { return form.openMeasureWindow(); }
};
