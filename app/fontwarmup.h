#pragma once

#include <thread>

// The system's font configuration is read once per program, on the first question about fonts
// (a family looked up, a text measured); that takes longer than anything else the window does
// before it shows. FontWarmUp reads it on a second thread while the application connects to
// the display, and finish() waits for it: call it before the first such question, which would
// otherwise read the whole configuration again beside it. Where the font configuration is not
// used, it does nothing.
class FontWarmUp {
  public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    void finish();

  private:
    std::thread m_thread;
};
