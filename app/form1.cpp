#include "form1.h"

#include "app/clicklabel.h"
#include "app/displaymenu.h"
#include "app/enterclicks.h"
#include "app/eventcombo.h"
#include "app/fonts.h"
#include "app/formcontrols.h"
#include "app/layout.h"
#include "app/measurewindow.h"
#include "app/portchoice.h"
#include "app/receivedisplay.h"
#include "app/recording.h"
#include "app/shell.h"
#include "box/boxlogic.h"
#include "boxtest/version.h"
#include "link/comport.h"
#include "link/exchange.h"
#include "measure/receivetap.h"
#include "texts/texts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStringListModel>
#include <utility>

namespace {

// The pictures are PNG files: told so, the image reader needs no format plug-ins to find out.
// Given the size it is shown at, a picture is scaled once to that size in the screen's pixels,
// as the label would scale it: the pictures are drawn for screens of twice the resolution, and
// a label that scales them keeps the whole picture as well as its scaled copy.
QPixmap pngPicture(const QString& path, const QSize& shown = {}, qreal pixelRatio = 1) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    if (shown.isValid()) reader.setScaledSize(shown * pixelRatio);
    QPixmap picture = QPixmap::fromImage(reader.read());
    picture.setDevicePixelRatio(pixelRatio);
    return picture;
}

void setColours(QWidget* w, const QColor& background, const QColor& text) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
}
} // namespace

Form1::Form1(Form1Services services, QWidget* parent) : QWidget(parent), m_services(services) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_dpi = screen->logicalDotsPerInch();
    buildControls();

    m_display = std::make_unique<ReceiveDisplay>(Anzeige, m_state);
    m_received = std::make_unique<ReceiveTap>(*m_display);
    m_recording = std::make_unique<Recording>(m_services.port, m_messages);
    m_displayMenu =
        std::make_unique<DisplayMenu>(this, Anzeige, ClearAnzeige, *m_display, m_messages,
                                      m_services.clipboard, m_services.fileDialogs, *m_recording);
    m_portChoice =
        std::make_unique<PortChoice>(m_services.port, m_services.directory, m_messages, ComAus);
    m_composerControls = std::make_unique<ComposerControls>(Kanal, FNum, Anzahl, Fusstaster);
    m_sendLineControl = std::make_unique<SendLineControl>(Sendepuffer);
    m_box = std::make_unique<BoxLogic>(
        m_state, BoxServices{m_services.port, m_services.directory, m_messages, m_services.clock},
        BoxViews{*m_composerControls, *m_sendLineControl, *m_portChoice, *m_received, *m_display});
    m_connectionControls = std::make_unique<ConnectionControls>(
        ConnectionControls::Controls{Verbinden,
                                     Status1,
                                     ComAus,
                                     Frame1,
                                     Frame2,
                                     Frame4,
                                     Frame5,
                                     {Anf1, Anf2, Anf3},
                                     {Beispiel1, Beispiel2, Beispiel3},
                                     ClearAnzeige,
                                     Label5},
        m_box->connection().state());
    wireEvents();
}

Form1::~Form1() {
    // It measures through the box logic and the state, which go before the window's children.
    delete std::exchange(m_measure, nullptr);
}

int Form1::px(double twips) const {
    return qRound(twips * m_dpi / 1440.0);
}
double Form1::twips(int pixels) const {
    return pixels * 1440.0 / m_dpi;
}

void Form1::buildControls() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Z e l k  Box-Test"));
    setWindowIcon(QIcon(pngPicture(QStringLiteral(":/pictures/icon.png"))));
    setFont(fonts::named(fonts::kSansSerif, 8.25));
    resize(px(9015), px(7200));
    setMinimumSize(px(ResizeLayout::kMinWidth - ResizeLayout::kFrameWidth),
                   px(ResizeLayout::kMinHeight - ResizeLayout::kFrameHeight));

    auto place = [this](auto* w, const char* name, int left, int top, int width, int height) {
        w->setObjectName(QString::fromUtf8(name));
        w->setGeometry(px(left), px(top), px(width), px(height));
        return w;
    };
    auto label = [&](QWidget* parent, const char* name, const QString& text, int left, int top,
                     int width, int height, bool border = false, QLabel* made = nullptr) {
        auto* l = place(made ? made : new QLabel(parent), name, left, top, width, height);
        l->setText(text);
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText); // box replies are shown as they came, never as markup
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (border) l->setFrameShape(QFrame::Box);
        return l;
    };
    auto picture = [&](const char* name, const QString& file, int left, int top, int width,
                       int height) {
        auto* l = place(new QLabel(this), name, left, top, width, height);
        l->setPixmap(pngPicture(file, l->size(), l->devicePixelRatio()));
        l->setScaledContents(true); // on a screen of another resolution
        return l;
    };
    auto button = [&](QWidget* parent, const char* name, const QString& text, int left, int top,
                      int width, int height) {
        auto* b = place(new QPushButton(text, parent), name, left, top, width, height);
        new EnterClicks(b);
        return b;
    };
    auto frame = [&](const char* name, const QString& title, int left, int top, int width,
                     int height) {
        return place(new QGroupBox(title, this), name, left, top, width, height);
    };
    auto combo = [&](QWidget* parent, const char* name, int left, int top, int width, int height) {
        return place(new EventCombo(parent), name, left, top, width, height);
    };

    // Header band: the white label lies behind the three pictures.
    Label1 = label(this, "Label1", QString(), 0, 0, 9015, 855);
    setColours(Label1, Qt::white, Qt::black);
    Image3 = picture("Image3", QStringLiteral(":/pictures/box-front.png"), 240, 0, 1335, 855);
    Image1 = picture("Image1", QStringLiteral(":/pictures/logo.png"), 2400, 0, 4275, 795);
    Image1->setToolTip(texts::programVersion(QStringLiteral(BOXTEST_VERSION))); // for support calls
    Image2 = picture("Image2", QStringLiteral(":/pictures/box-side.png"), 7440, 0, 1305, 855);

    Frame3 =
        frame("Frame3", QStringLiteral("Com-Schnittstelle zur Box verwalten:"), 0, 960, 9015, 1575);
    Frame1 =
        frame("Frame1", QStringLiteral("Voreingestellte Beispiel-Kommandos:"), 0, 2760, 2895, 3135);
    Frame4 = frame("Frame4", QStringLiteral("Sendepuffer"), 3240, 2760, 2775, 1335);
    Frame5 = frame("Frame5", QStringLiteral("Zelk-Kommando"), 3240, 4200, 2775, 2415);
    Frame2 = frame("Frame2", QStringLiteral("Empfangspuffer"), 6120, 2760, 2895, 3855);
    GeManager = button(this, "GeManager", QStringLiteral("Gerätemanager starten ..."), 120, 6120,
                       2055, 375);
    Label2 = label(this, "Label2",
                   QStringLiteral(" © 2026 Zelk Messtechnik GmbH, Musterweg 12, 12345 Musterstadt"),
                   0, 6740, 5535, 350, true);
    Label11 =
        label(this, "Label11", QStringLiteral(" Tel.: 0123 456789-0"), 5520, 6740, 1815, 350, true);
    Label3 = place(new ClickLabel(QStringLiteral("  zelk.example "), this), "Label3", 7320, 6740,
                   1695, 350);
    Label3->setFrameShape(QFrame::Box);
    Label3->setFont(fonts::named(fonts::kArial, 9.75, true));
    setColours(Label3, Qt::white, QColor(0, 0, 255));
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->setToolTip(kHomePage);

    // Port management
    Status1 = new ClickLabel(Frame3);
    label(Frame3, "Status1",
          QStringLiteral("Bitte wählen Sie erst die RS232-Schnittstelle, an welcher die Box "
                         "angeschlossen ist:"),
          120, 240, 5415, 1215, true, Status1);
    setColours(Status1, ConnectionControls::statusColour(ConnectionState::Unconnected), Qt::black);
    Status1->setFont(fonts::named(fonts::kSansSerif, 9.75));
    Label4 = label(Frame3, "Label4", QStringLiteral("Schnittstelle wählen"), 5880, 240, 1575, 255);
    ComAus = combo(Frame3, "ComAus", 5880, 480, 1695, 315);
    ComAus->setEditText(QStringLiteral("Schnittstelle"));
    Verbinden = button(Frame3, "Verbinden", QStringLiteral("Verbindung zur Box herstellen"), 5880,
                       960, 2415, 375);

    // Example commands
    Anf1 = button(Frame1, "Anf1", QStringLiteral("Kommando1"), 120, 360, 2655, 255);
    Beispiel1 = label(Frame1, "Beispiel1", QString(), 120, 720, 2655, 345, true);
    Anf2 = button(Frame1, "Anf2", QStringLiteral("Kommando2"), 120, 1320, 2655, 255);
    Beispiel2 = label(Frame1, "Beispiel2", QString(), 120, 1680, 2655, 345, true);
    Anf3 = button(Frame1, "Anf3", QStringLiteral("Kommando3"), 120, 2280, 2655, 255);
    Beispiel3 = label(Frame1, "Beispiel3", QString(), 120, 2640, 2655, 345, true);
    for (QLabel* l : {Beispiel1, Beispiel2, Beispiel3}) {
        setColours(l, Qt::black, Qt::white);
        l->setFont(fonts::named(fonts::kSansSerif, 9.75));
    }
    for (QPushButton* b : {Anf1, Anf2, Anf3})
        b->setEnabled(false);
    Frame1->setEnabled(false);

    // Send line
    Label5 = label(Frame4, "Label5",
                   QStringLiteral("Hier können Sie einen Befehl bzw. ein Kommando eingeben und mit "
                                  "Enter zur Box schicken."),
                   120, 240, 2535, 615);
    Label5->setEnabled(false);
    Sendepuffer = place(new QLineEdit(Frame4), "Sendepuffer", 120, 960, 2415, 285);
    Frame4->setEnabled(false);

    // Command composer
    Label10 =
        label(Frame5, "Label10",
              QStringLiteral("Hier können Sie ein Zelk- Kommando einstellen und zur Box schicken."),
              120, 240, 2535, 615);
    for (QLabel* l : {Label5, Label10})
        setColours(l, palette().color(QPalette::Base), palette().color(QPalette::Text));
    Label6 = label(Frame5, "Label6", QStringLiteral("Kanal"), 120, 960, 495, 255);
    Label7 = label(Frame5, "Label7", QStringLiteral("Firmennr."), 960, 960, 855, 255);
    Label9 = label(Frame5, "Label9", QStringLiteral("Fußtaster"), 1920, 960, 735, 255);
    Kanal = combo(Frame5, "Kanal", 120, 1200, 615, 315);
    for (int i = 1; i <= 16; ++i)
        Kanal->addItem(QString::number(i), 0);
    Kanal->setCurrentIndex(-1);
    FNum = combo(Frame5, "FNum", 840, 1200, 975, 315);
    Fusstaster =
        place(new QCheckBox(QStringLiteral("ein"), Frame5), "Fußtaster", 2040, 1200, 615, 255);
    Label8 = label(Frame5, "Label8", QStringLiteral("Anzahl-Messungen"), 120, 1680, 1455, 255);
    Anzahl = combo(Frame5, "Anzahl", 120, 1920, 1095, 315);
    Command1 = button(Frame5, "Command1", QStringLiteral("abschicken"), 1560, 1850, 1095, 375);
    Frame5->setVisible(false);

    // Receive buffer
    Anzeige = label(Frame2, "Anzeige", QString(), 120, 240, 2655, 3135, true);
    setColours(Anzeige, Qt::black, Qt::white);
    Anzeige->setFont(fonts::named(fonts::kArial, 9.75));
    ClearAnzeige = button(Frame2, "ClearAnzeige", QStringLiteral("Empangspuffer löschen"), 120,
                          3480, 1935, 255);
    ClearAnzeige->setEnabled(false);
    Frame2->setEnabled(false);

    // Focus moves by tab index among the controls that take it.
    const QList<QWidget*> tabOrder = {ComAus,    Anf1,         Anf2,     Anf3, Sendepuffer,
                                      GeManager, ClearAnzeige, Kanal,    FNum, Fusstaster,
                                      Anzahl,    Command1,     Verbinden};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w)) w->setFocusPolicy(Qt::NoFocus);
    ComAus->setFocus();
}

void Form1::wireEvents() {
    Connector* connector = &m_box->connector();
    connect(ComAus, &EventCombo::Click, connector, &Connector::ComAus_Click);
    connect(ComAus, &EventCombo::Change, connector, &Connector::ComAus_Change);
    connect(ComAus, &EventCombo::popupShowing, m_portChoice.get(), &PortChoice::describePorts);
    connect(Verbinden, &QPushButton::clicked, connector, &Connector::Verbinden_Click);
    connect(Status1, &ClickLabel::clicked, connector, &Connector::reconnect);
    // A measurement the loss ended goes on with the box that came back: connected at once, on a
    // turn of its own, as a click would.
    connect(connector, &Connector::returned, this, [this] {
        if (m_measure && m_measure->resumesOnReturn())
            QMetaObject::invokeMethod(&m_box->connector(), &Connector::reconnect,
                                      Qt::QueuedConnection);
    });
    connect(&m_box->connection(), &Connection::changed, this,
            [this](const ConnectionState& state) { m_connectionControls->show(state); });
    // The measurement window measures while a box is connected.
    connect(&m_box->connection(), &Connection::changed, this, [this](const ConnectionState& state) {
        const bool connected = state.phase == ConnectionState::Connected;
        if (std::exchange(m_connected, connected) == connected) return;
        if (m_measure && state.portLost) m_measure->portLost();
        if (m_measure) m_measure->connectionChanged(connected);
    });
    connect(Anf1, &QPushButton::clicked, this, [this] { m_box->examples().Anf_Click(0); });
    connect(Anf2, &QPushButton::clicked, this, [this] { m_box->examples().Anf_Click(1); });
    connect(Anf3, &QPushButton::clicked, this, [this] { m_box->examples().Anf_Click(2); });
    connect(ClearAnzeige, &QPushButton::clicked, m_display.get(),
            &ReceiveDisplay::ClearAnzeige_Click);
    Composer* composer = &m_box->composer();
    connect(Command1, &QPushButton::clicked, composer, &Composer::Command1_Click);
    connect(Kanal, &EventCombo::Change, composer, &Composer::Kanal_Change);
    connect(FNum, &EventCombo::Change, composer, &Composer::FNum_Change);
    connect(Anzahl, &EventCombo::Change, composer, &Composer::Anzahl_Change);
    connect(Label3, &ClickLabel::clicked, this,
            [this] { m_services.shell.openAddress(kHomePage); });
    connect(GeManager, &QPushButton::clicked, this,
            [this] { m_services.shell.startDeviceManager(); });
    Sendepuffer->installEventFilter(this);

    m_displayMenu->menu()->addSeparator();
    m_displayMenu->menu()->addAction(texts::measureEntry(), this, [this] { openMeasureWindow(); });
    auto* measureKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), this);
    measureKey->setContext(Qt::WindowShortcut);
    connect(measureKey, &QShortcut::activated, this, [this] { openMeasureWindow(); });
}

MeasureWindow& Form1::openMeasureWindow() {
    if (!m_measure) {
        m_measure = new MeasureWindow(
            {m_box->exchange(), m_state, m_services.clock, m_messages, m_services.fileDialogs},
            this);
        m_measure->setWindowIcon(windowIcon());
        m_received->setListener([this](const QString& text) { m_measure->heard(text); });
        m_measure->connectionChanged(m_connected);
    }
    m_measure->show();
    m_measure->raise();
    m_measure->activateWindow();
    return *m_measure;
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Sendepuffer && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (!text.isEmpty()) {
            int16_t KeyAscii = static_cast<int16_t>(text.at(0).unicode());
            m_box->sendLine().Sendepuffer_KeyPress(KeyAscii);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::Form_Load() {
    setOuterSize(9165, 7575);
    m_connectionControls->paintStatus();
    m_portChoice->FillPortList();
    m_state.setStartUpValues();
    // Both lists hold the numbers 1 to 999, in one list.
    QStringList numbers;
    numbers.reserve(999);
    for (int i = 1; i <= 999; ++i)
        numbers << QString::number(i);
    auto* numberList = new QStringListModel(numbers, this);
    for (EventCombo* box : {FNum, Anzahl}) {
        const QSignalBlocker quiet(box);
        const QString text = box->currentText();
        box->setModel(numberList);
        box->setCurrentIndex(-1);
        box->setEditText(text);
    }
    m_loaded = true;
}

void Form1::setOuterSize(double W, double H) {
    resize(px(W - ResizeLayout::kFrameWidth), px(H - ResizeLayout::kFrameHeight));
}

void Form1::Form_Resize() {
    if (isMinimized() || !m_loaded) return;
    // Outer size as the designed window frame gives it, whatever frame the platform draws.
    double W = twips(width()) + ResizeLayout::kFrameWidth;
    double H = twips(height()) + ResizeLayout::kFrameHeight;
    if (W < ResizeLayout::kMinWidth || H < ResizeLayout::kMinHeight) {
        setOuterSize(std::max(W, ResizeLayout::kMinWidth), std::max(H, ResizeLayout::kMinHeight));
        W = twips(width()) + ResizeLayout::kFrameWidth;
        H = twips(height()) + ResizeLayout::kFrameHeight;
    }
    const ResizeLayout l = ResizeLayout::forOuterSize(W, H);
    for (QWidget* w : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3),
                       static_cast<QWidget*>(Label11)})
        w->move(w->x(), px(l.bottomRowTop));
    Frame2->resize(px(l.frame2Width), px(l.frame2Height));
    Anzeige->resize(px(l.anzeigeWidth), px(l.anzeigeHeight));
    ClearAnzeige->move(ClearAnzeige->x(), px(l.clearTop));
    m_state.DisplayLines = l.displayLines;
    m_display->TrimDisplay();
}

void Form1::centreOnScreen() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void Form1::Form_Unload() {
    if (m_services.port.isOpen()) m_services.port.close();
}

void Form1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_restorePending = false;
    Form_Resize();
}

void Form1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    // Maximising and restoring change the size, and its resize event runs Form_Resize once.
    // Coming back from minimised keeps the size and brings no resize event: run it then, once,
    // unless a resize event has come meanwhile or the window is minimised again.
    const auto old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    if (!(old & Qt::WindowMinimized) || isMinimized()) return;
    m_restorePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (std::exchange(m_restorePending, false)) Form_Resize();
        },
        Qt::QueuedConnection);
}

void Form1::closeEvent(QCloseEvent* event) {
    // A handler may still be waiting for the box: let it end at once and quietly.
    m_box->exchange().shutDown();
    if (m_measure) m_measure->shutDown();
    m_messages.close();
    Form_Unload();
    event->accept();
}
