/*
 * Builds the XML text of a synthetic catalog with the given number of image records, for the
 * catalog benchmarks to write to disk and load. Every choice per record (source, date, size,
 * width, height, tag set) is drawn from one Mersenne Twister with a fixed seed, and each name is
 * the MD5 hex of the record's index plus ".jpg".
 */
#pragma once

#include "xml/TextForms.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <cmath>
#include <iterator>
#include <random>

// A cache.db as years of use leave it: hashed names, both sources, a few tags per record,
// some records untagged, dates over three years. The same text for the same count.
inline QByteArray MakeCatalogText(int records)
{
    // A fixed seed, so equal counts draw the same sequence.
    std::mt19937 random(42);
    // Two of the twelve sets are empty and give untagged records, which the "!" find texts need.
    const char* tagSets[] = { "new", "red,car", "old", "", "sync", "import,red", "upload", "new,old",
        "holiday,beach", "work", "", "car" };
    QString text;
    text.reserve(records * 260);
    text += QStringLiteral("<cache><images>");
    for (int i = 0; i < records; ++i) {
        const QString name
            = QString::fromLatin1(
                  QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Md5).toHex())
            + QStringLiteral(".jpg");
        // The date is rounded to a multiple of 1/86400 before it is turned into text.
        const double date = 45000 + std::uniform_real_distribution<double>(0, 1100)(random);
        // random() % 5 < 3 makes about three records in five "disk" and the rest "ftp".
        text += QStringLiteral("<image><name>") + name + QStringLiteral("</name><source>")
            + (random() % 5 < 3 ? QStringLiteral("disk") : QStringLiteral("ftp"))
            + QStringLiteral("</source><date>") + DateTimeToText(std::round(date * 86400) / 86400)
            + QStringLiteral("</date><size>") + QString::number(20000 + random() % 900000)
            + QStringLiteral("</size><width>") + QString::number(200 + random() % 1800)
            + QStringLiteral("</width><height>") + QString::number(150 + random() % 1000)
            + QStringLiteral("</height><tags>");
        // SkipEmptyParts turns "" into no tag elements at all, rather than one empty tag.
        for (const QString& tag :
            QString::fromLatin1(tagSets[random() % std::size(tagSets)]).split(u',', Qt::SkipEmptyParts))
            text += QStringLiteral("<tag>") + tag + QStringLiteral("</tag>");
        text += QStringLiteral("</tags></image>");
    }
    text += QStringLiteral("</images></cache>");
    return text.toUtf8();
}
