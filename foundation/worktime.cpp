/*
 * Handles clock times as "hh.mm" or "hh:mm" texts and as minutes of the day, 0 to 1439, and the
 * work-time specs built from them. A spec is either a keyword (OFF, OPEN or OPENTIME, EXTRA, FULL)
 * or slots "hh.mm-hh.mm" placed every 12 characters. QZ_EXTRACTRANGETIME splits a spec through
 * QZ_GENERATERANGETIME and turns each piece into a triple of kind, start and end.
 * QZ_GENERATETIMEARRAY paints a list of such triples into one code per position, and
 * QZ_DECODETIMEARRAY reads runs of equal codes back as labelled time ranges. Keyword letters O, P,
 * E and F become codes 5 to 8 in the array, which the decoder labels OFF, OPEN, EXTRA and FULL.
 */
#include "foundation/worktime.h"

#include "foundation/numbers.h"

#include <QHash>
#include <optional>

namespace {

QString pad2(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

QString upperTrimmed(const QString &spec)
{
    return spec.trimmed().toUpper();
}

// The letter of a keyword, or a null QChar for a text that is none.
QChar keywordLetter(const QString &normalized)
{
    // OPEN and OPENTIME share the letter P; these letters are what QZ_GENERATETIMEARRAY looks up.
    if (normalized == u"OFF")
        return u'O';
    if (normalized == u"OPEN" || normalized == u"OPENTIME")
        return u'P';
    if (normalized == u"EXTRA")
        return u'E';
    if (normalized == u"FULL")
        return u'F';
    return QChar();
}

bool validSlot(const QString &slot)
{
    // A slot here always has 11 characters. Equal start and end give a length of 0 and an
    // unreadable time gives -1, so both fail. "22.00-02.00" gives 240 and passes.
    return !slot.contains(u' ') && slot.at(5) == u'-'
           && QZ_RANGETONUM(slot.left(5), slot.right(5)) > 0;
}

// The slot texts of a range text that is not a keyword: nullopt at the
// first invalid slot; blank slots are left out.
std::optional<QStringList> slotsOf(const QString &normalized, int slotCount)
{
    // A negative slotCount becomes 0, so the text is cut to nothing, and the empty list that comes
    // back still counts as valid.
    const qsizetype width = qsizetype(std::max(slotCount, 0)) * 12;
    // The third argument truncates, so characters past slotCount slots are dropped unseen: with
    // slotCount 1, "08.00-12.00 xx" is valid.
    const QString text = normalized.leftJustified(width, u' ', true);
    QStringList out;
    for (qsizetype at = 0; at < width; at += 12) {
        // Each slot is the 11 characters starting at a multiple of 12; the character between two
        // slots is never checked.
        const QString slot = text.mid(at, 11);
        if (slot.trimmed().isEmpty())
            continue;
        if (!validSlot(slot))
            return std::nullopt;
        out << slot;
    }
    return out;
}

QString positionTime(int p)
{
    // Positions up to 1440 show minute p - 1, and later ones show p - 1440: 481 gives "08.00", and
    // 1560 gives "02.00".
    return QZ_NUMTOTIME(p <= 1440 ? p - 1 : p - 1440);
}

} // namespace

bool QZ_CHKTIME(const QString &text)
{
    // Both "." and ":" are accepted as the separator, but QZ_NUMTOTIME writes only ".".
    if (text.size() != 5 || (text[2] != u'.' && text[2] != u':'))
        return false;
    const int hours = readWhole(QStringView(text).left(2));
    const int minutes = readWhole(QStringView(text).right(2));
    return hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 59;
}

int QZ_TIMETONUM(const QString &text)
{
    if (!QZ_CHKTIME(text))
        return -1;
    // "08:30" gives 8 * 60 + 30 = 510.
    const int n = readWhole(QStringView(text).left(2)) * 60 + readWhole(QStringView(text).right(2));
    return n < 0 || n > 1439 ? -1 : n;
}

QString QZ_NUMTOTIME(int minutes)
{
    if (minutes < 0 || minutes > 1439)
        return kNoTime;
    // 510 gives "08.30"; a count outside 0..1439 gives kNoTime.
    return pad2(minutes / 60) + u'.' + pad2(minutes % 60);
}

int QZ_RANGETONUM(const QString &start, const QString &end)
{
    const int s = QZ_TIMETONUM(start);
    const int e = QZ_TIMETONUM(end);
    if (s < 0 || e < 0)
        return -1;
    if (s == e)
        return 0;
    // A range that crosses midnight wraps around: 22.00 to 02.00 gives 1440 - 1320 + 120 = 240.
    // Equal ends give 0, so a full day cannot be expressed.
    return s < e ? e - s : 1440 - s + e;
}

QString QZ_RANGETIME(const QString &start, const QString &end)
{
    const int n = QZ_RANGETONUM(start, end);
    // The length of a range as a time text: 240 minutes give "04.00".
    return n < 0 ? kNoTime : QZ_NUMTOTIME(n);
}

QString QZ_ADDTIME(const QString &a, const QString &b)
{
    // The inputs are not checked, and hours do not wrap at 24: "23.30" plus "01.45" gives 24 hours
    // and 75 minutes, then "25.15". One carry is enough while each input's minutes stay at 59 or
    // below.
    int hours = readWhole(QStringView(a).left(2)) + readWhole(QStringView(b).left(2));
    int minutes = readWhole(QStringView(a).right(2)) + readWhole(QStringView(b).right(2));
    if (minutes >= 60) {
        hours += 1;
        minutes -= 60;
    }
    return pad2(hours) + u'.' + pad2(minutes);
}

bool QZ_CHECKRANGETIME(const QString &spec, int slotCount)
{
    const QString normalized = upperTrimmed(spec);
    // An empty spec or a keyword is valid. Any other spec is valid only when every non-blank slot
    // is.
    if (normalized.isEmpty() || !keywordLetter(normalized).isNull())
        return true;
    return slotsOf(normalized, slotCount).has_value();
}

QStringList QZ_GENERATERANGETIME(const QString &spec, int slotCount)
{
    const QString normalized = upperTrimmed(spec);
    if (normalized.isEmpty())
        return {};
    // A keyword comes back as typed, upper-cased (such as "OPENTIME"), and keywordLetter reads it
    // again later. An invalid slot gives an empty list, just as an empty spec does, so a caller
    // that must tell the two apart asks QZ_CHECKRANGETIME first.
    if (!keywordLetter(normalized).isNull())
        return {normalized};
    return slotsOf(normalized, slotCount).value_or(QStringList());
}

QVariantList QZ_EXTRACTRANGETIME(const QString &spec, int slotCount)
{
    QVariantList out;
    for (const QString &element : QZ_GENERATERANGETIME(spec, slotCount)) {
        if (element.trimmed().isEmpty())
            continue;
        const QChar letter = keywordLetter(element);
        if (!letter.isNull())
            out << QVariant(QVariantList{QStringLiteral("1"), QString(letter), QString()});
        else
            out << QVariant(QVariantList{QStringLiteral("0"), QZ_TIMETONUM(element.left(5)),
                                         QZ_TIMETONUM(element.right(5))});
    }
    return out;
}

QStringList QZ_GENERATETIMEARRAY(const QVariantList &triples)
{
    // Every position starts with code "0".
    QStringList codes(kMinuteCodePositions, QStringLiteral("0"));
    const auto mark = [&codes](int from, int to, const QString &code) { // positions, from 1
        for (int p = from; p <= to; ++p)
            codes[p - 1] = code;
    };
    for (const QVariant &t : triples) {
        const QVariantList triple = t.toList();
        if (triple.size() < 3)
            continue;
        const QString kind = triple[0].toString();
        if (kind == u"0") {
            // Only minutes of the day: a hand-made triple out of range marks nothing.
            bool okS = false, okE = false;
            const int s = triple[1].toInt(&okS);
            const int e = triple[2].toInt(&okE);
            if (!okS || !okE || s < 0 || s > 1439 || e < 0 || e > 1439)
                continue;
            const QString one = QStringLiteral("1");
            // A range within one day marks positions s+1 to e+1: 08.00-17.00 gives 481 to 1021.
            // One that crosses midnight marks s+1 to 1440 and 1441 to 1440+e: 22.00-02.00 gives
            // 1321 to 1440 and 1441 to 1560.
            if (s <= e) {
                mark(s + 1, e + 1, one);
            } else {
                mark(s + 1, 1440, one);
                mark(1441, 1440 + e, one);
            }
        } else if (kind == u"1") {
            // A keyword fills every position. Triples are applied in order, so a keyword after
            // slots overwrites them.
            static const QHash<QString, QString> fill{
                {QStringLiteral("O"), QStringLiteral("5")}, {QStringLiteral("P"), QStringLiteral("6")},
                {QStringLiteral("E"), QStringLiteral("7")}, {QStringLiteral("F"), QStringLiteral("8")}};
            const auto it = fill.constFind(triple[1].toString());
            if (it != fill.cend())
                mark(1, kMinuteCodePositions, it.value());
        }
    }
    return codes;
}

QStringList QZ_DECODETIMEARRAY(const QStringList &codes, const Value &title)
{
    // A code missing from this table produces no text, though its run still ends where the code
    // changes.
    static const QHash<QString, QString> labels{
        {QStringLiteral("0"), QStringLiteral("ว่าง ")},   {QStringLiteral("1"), QStringLiteral("ตาราง ")},
        {QStringLiteral("2"), QStringLiteral("ทำงาน ")},  {QStringLiteral("3"), QStringLiteral("ลาป่วย ")},
        {QStringLiteral("4"), QStringLiteral("ลากิจ ")},  {QStringLiteral("5"), QStringLiteral("OFF ")},
        {QStringLiteral("6"), QStringLiteral("OPEN ")},   {QStringLiteral("7"), QStringLiteral("EXTRA ")},
        {QStringLiteral("8"), QStringLiteral("FULL ")},   {QStringLiteral("E"), QStringLiteral("ERROR ")},
        {QStringLiteral("O"), QStringLiteral("OT-หยุด ")}, {QStringLiteral("M"), QStringLiteral("OT-เงิน ")}};
    QStringList out;
    // The title is added only when it is a text, followed by " ==> ".
    if (isText(title))
        out << title.toString() + QStringLiteral(" ==> ");
    const auto addRun = [&](const QString &code, int from, int to) {
        const auto it = labels.constFind(code);
        if (it != labels.cend())
            out << it.value() + positionTime(from) + u'-' + positionTime(to) + QStringLiteral(" | ");
    };
    const int n = int(codes.size());
    int runStart = 1;
    // With fewer than two codes the loop never runs, and only the title, if any, comes back. Each
    // run ends at the position before the code changes, and positionTime turns both of its ends
    // into times.
    for (int p = 2; p <= n; ++p) {
        if (p == n) {
            // The run still open at the last position ends just before it.
            addRun(codes[runStart - 1], runStart, n - 1);
        } else if (codes[p - 1] != codes[runStart - 1]) {
            addRun(codes[runStart - 1], runStart, p - 1);
            runStart = p;
        }
    }
    return out;
}
