/*
 * Writes and reads whole files for the shell tests; a failed read returns the text "<missing>"
 * rather than empty bytes, so a missing file never compares equal to an empty one.
 */
#pragma once
// Small file helpers of the shell tests.
#include <QByteArray>
#include <QFile>
#include <QString>

inline bool writeTestFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readTestFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
