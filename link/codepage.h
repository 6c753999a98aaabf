#pragma once

#include <QByteArray>
#include <QString>

// The line speaks Windows-1252; the program works in QString. These two are the only place
// where one becomes the other. Characters Windows-1252 cannot hold are sent as "?".
QByteArray toCp1252(const QString& text);
QString fromCp1252(const QByteArray& bytes);
