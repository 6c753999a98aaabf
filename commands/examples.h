#pragma once

#include <QLatin1String>
#include <QObject>
#include <QString>
#include <array>
#include <cstddef>

class Exchange;
struct FormState;

// The 13-digit command that asks a Zelk box for its firmware version: identification sends it,
// and it is the first example for such a box.
inline constexpr QLatin1String kFirmwareQuery{"1011110000001"};

// How many example buttons there are: Anf1, Anf2, Anf3.
inline constexpr std::size_t kExampleCount = 3;

// What the example buttons show once they are set up for a box: their captions, and whether
// the composer's frame is shown beside them.
struct ExampleSetup {
    std::array<QString, kExampleCount> captions;
    bool composerShown = false;
};

// The three prepared commands: chosen for the box found, sent by their buttons, their replies
// shown decoded beside them.
class Examples : public QObject {
    Q_OBJECT
  public:
    Examples(FormState& state, Exchange& exchange, QObject* parent = nullptr);

    // Chooses the commands for the box found; what the buttons then show is the result.
    ExampleSetup SetupExamples();
    // index 0, 1, 2 for Anf1, Anf2, Anf3
    void Anf_Click(int index);

  signals:
    // The text of the example's result label: emptied as the command is sent, then the
    // decoded reply.
    void resultShown(int index, const QString& text);

  private:
    FormState& m_state;
    Exchange& m_exchange;
};
