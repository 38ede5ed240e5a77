#pragma once
// Windows-874 (Thai) bytes at the program's file edges: the settings file,
// text files written for the user, the update answer. Inside the program
// texts are Unicode QStrings.
#include <QByteArray>
#include <QString>

// Characters that Windows-874 cannot hold become '?'.
QByteArray toCp874(const QString &text);
// Bytes that Windows-874 leaves undefined become U+FFFD.
QString fromCp874(const QByteArray &bytes);
