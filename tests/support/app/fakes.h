#pragma once

#include "app/clipboard.h"
#include "app/filedialogs.h"
#include "app/shell.h"

#include <QList>
#include <QString>
#include <QStringList>

// The window's own services, recording what they are asked.

class FakeShell : public Shell {
  public:
    QStringList requests; // "open <address>" or "device manager", in order
    void openAddress(const QString& address) override { requests << "open " + address; }
    void startDeviceManager() override { requests << "device manager"; }
};

class FakeClipboard : public Clipboard {
  public:
    QStringList texts; // every text put on the clipboard, in order
    void setText(const QString& text) override { texts << text; }
};

// Records every file dialog and answers with `answer`: a path, or empty for Cancel.
class FakeFileDialogs : public FileDialogs {
  public:
    struct Asked {
        QString title;
        QString proposed;
        QString filter;
        bool appending = false;
    };
    QList<Asked> asked;
    QString answer;
    QString saveFileName(const QString& title, const QString& proposed,
                         const QString& filter) override {
        asked.append({title, proposed, filter});
        return answer;
    }
    QString appendFileName(const QString& title, const QString& proposed,
                           const QString& filter) override {
        asked.append({title, proposed, filter, true});
        return answer;
    }
};
