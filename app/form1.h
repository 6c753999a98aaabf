#pragma once

#include "app/closingmessages.h"
#include "link/formstate.h"

#include <QWidget>
#include <memory>

class BoxLogic;
class Clipboard;
class Clock;
class ClickLabel;
class ComPort;
class ComposerControls;
class ConnectionControls;
class DisplayMenu;
class EventCombo;
class FileDialogs;
class MeasureWindow;
class MessageBoxes;
class PortChoice;
class PortDirectory;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ReceiveDisplay;
class ReceiveTap;
class Recording;
class SendLineControl;
class Shell;

// The services the window uses from outside: the serial port, what is known of the ports
// without opening them, message boxes, the shell, the clock, the clipboard and file dialogs.
struct Form1Services {
    ComPort& port;
    PortDirectory& directory;
    MessageBoxes& messages;
    Shell& shell;
    const Clock& clock;
    Clipboard& clipboard;
    FileDialogs& fileDialogs;
};

// The one window: builds the controls, owns the state and forwards every event to the part
// of the program that handles it.
class Form1 : public QWidget {
    Q_OBJECT
  public:
    static inline const QString kHomePage = QStringLiteral("https://zelk.example/");

    explicit Form1(Form1Services services, QWidget* parent = nullptr);
    ~Form1() override;

    void Form_Load();
    void Form_Resize();
    void Form_Unload();
    // The window opens centred on the screen.
    void centreOnScreen();

    FormState& state() { return m_state; }
    ReceiveDisplay& display() { return *m_display; }
    // The traffic log that runs, started with --log or from the display's menu.
    Recording& recording() { return *m_recording; }
    // The measurement window ("Messwerte"), made the first time it opens.
    MeasureWindow& openMeasureWindow();

    // Twips to pixels at the screen's logical resolution, and back.
    int px(double twips) const;
    double twips(int pixels) const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    void wireEvents();
    void setOuterSize(double W, double H);

    Form1Services m_services;
    ClosingMessages m_messages{m_services.messages};
    FormState m_state;
    double m_dpi = 96;
    bool m_loaded = false;
    bool m_restorePending = false; // back from minimised, Form_Resize still to run

    // controls
    QLabel* Label1;
    QLabel* Image1;
    QLabel* Image2;
    QLabel* Image3;
    QGroupBox* Frame1;
    QGroupBox* Frame2;
    QGroupBox* Frame3;
    QGroupBox* Frame4;
    QGroupBox* Frame5;
    QPushButton* GeManager;
    QLabel* Label2;
    QLabel* Label11;
    ClickLabel* Label3;
    ClickLabel* Status1; // a click connects again once a lost box is back
    QLabel* Label4;
    EventCombo* ComAus;
    QPushButton* Verbinden;
    QPushButton* Anf1;
    QPushButton* Anf2;
    QPushButton* Anf3;
    QLabel* Beispiel1;
    QLabel* Beispiel2;
    QLabel* Beispiel3;
    QLabel* Label5;
    QLineEdit* Sendepuffer;
    QLabel* Label10;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label9;
    EventCombo* Kanal;
    EventCombo* FNum;
    QCheckBox* Fusstaster;
    QLabel* Label8;
    EventCombo* Anzahl;
    QPushButton* Command1;
    QLabel* Anzeige;
    QPushButton* ClearAnzeige;

    // the controls as the parts of the program behind them see them
    std::unique_ptr<ConnectionControls> m_connectionControls;
    std::unique_ptr<ComposerControls> m_composerControls;
    std::unique_ptr<SendLineControl> m_sendLineControl;

    // the parts of the program behind the controls
    std::unique_ptr<ReceiveDisplay> m_display;
    std::unique_ptr<ReceiveTap> m_received; // the display, and beside it the measurement
    std::unique_ptr<Recording> m_recording;
    std::unique_ptr<DisplayMenu> m_displayMenu;
    std::unique_ptr<PortChoice> m_portChoice;
    std::unique_ptr<BoxLogic> m_box;
    MeasureWindow* m_measure = nullptr;
    bool m_connected = false;
};
