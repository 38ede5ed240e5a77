#include "reports/disbursement/printedlines.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

namespace printedlines {

namespace {

// ICU's line breaks for Thai, made once per thread (making one reads its
// rules and dictionary).
icu::BreakIterator *lineBreaks()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createLineInstance(icu::Locale("th"), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return iterator.get();
}

// The positions after which a line may end, in order, the text's end the
// last; without ICU's breaks, the ends of the blanks.
std::vector<qsizetype> breakOpportunities(const QString &text)
{
    std::vector<qsizetype> out;
    if (icu::BreakIterator *breaks = lineBreaks()) {
        const icu::UnicodeString alias(false, reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
        breaks->setText(alias);
        for (int32_t p = breaks->next(); p != icu::BreakIterator::DONE; p = breaks->next())
            out.push_back(p);
        breaks->setText(icu::UnicodeString());
    } else {
        for (qsizetype i = 1; i < text.size(); ++i)
            if (text.at(i - 1) == u' ' && text.at(i) != u' ')
                out.push_back(i);
    }
    if (out.empty() || out.back() != text.size())
        out.push_back(text.size());
    return out;
}

// The text of a line without the blanks at its end, which do not count.
QString withoutEndBlanks(QString line)
{
    while (line.endsWith(u' '))
        line.chop(1);
    return line;
}

// Blanks, tabs and line ends, which HTML shows as one blank.
const QRegularExpression &blanks()
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\r\\n\\f]+"));
    return blanks;
}

// Where the next grapheme cluster after `from` ends.
qsizetype nextCluster(const QString &text, qsizetype from)
{
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    clusters.setPosition(from);
    const qsizetype end = clusters.toNextBoundary();
    return end > from ? end : from + 1;
}

} // namespace

namespace {

// The text as HTML shows it (blanks, tabs and line ends as one blank, none
// at either end) and where each of its lines begins, in order.
struct Broken
{
    QString text;
    std::vector<qsizetype> starts;
};

Broken brokenLines(const QString &text, const QFont &font, double widthPixels)
{
    Broken out{QString(text).replace(blanks(), QStringLiteral(" ")).trimmed(), {}};
    const QString &t = out.text;
    if (t.isEmpty())
        return out;
    const QFontMetricsF metrics(font);
    const auto fits = [&](qsizetype from, qsizetype to) {
        return metrics.horizontalAdvance(withoutEndBlanks(t.mid(from, to - from))) <= widthPixels;
    };
    const std::vector<qsizetype> breaks = breakOpportunities(t);
    qsizetype start = 0;
    auto next = breaks.cbegin();
    while (start < t.size()) {
        while (*next <= start)
            ++next;
        qsizetype end = -1;
        for (auto b = next; b != breaks.cend() && fits(start, *b); ++b)
            end = *b;
        if (end < 0) {
            // A word wider than the line: as many of its characters as fit,
            // at least one.
            end = nextCluster(t, start);
            for (qsizetype p = nextCluster(t, end); end < *next && p <= *next && fits(start, p); p = nextCluster(t, p))
                end = p;
        }
        out.starts.push_back(start);
        start = end;
    }
    return out;
}

} // namespace

QStringList lines(const QString &text, const QFont &font, double widthPixels)
{
    const Broken broken = brokenLines(text, font, widthPixels);
    if (broken.starts.empty())
        return {QString()};
    QStringList out;
    for (size_t i = 0; i < broken.starts.size(); ++i) {
        const qsizetype end = i + 1 < broken.starts.size() ? broken.starts[i + 1] : broken.text.size();
        out << withoutEndBlanks(broken.text.mid(broken.starts[i], end - broken.starts[i]));
    }
    return out;
}

std::pair<QString, QString> cutAfter(const QString &text, const QFont &font, double widthPixels, int count)
{
    const Broken broken = brokenLines(text, font, widthPixels);
    if (count < 0 || size_t(count) >= broken.starts.size())
        return {broken.text, QString()};
    const qsizetype at = broken.starts[size_t(count)];
    return {withoutEndBlanks(broken.text.left(at)), broken.text.mid(at)};
}

QString breakable(const QString &text, const QFont &font, double widthPixels)
{
    const QFontMetricsF metrics(font);
    const std::vector<qsizetype> breaks = breakOpportunities(text);
    QString out;
    qsizetype start = 0;
    for (qsizetype end : breaks) {
        const QString piece = text.mid(start, end - start);
        // Measured as HTML shows it: a tab or a line end as a blank.
        const QString shown = QString(piece).replace(blanks(), QStringLiteral(" "));
        if (metrics.horizontalAdvance(withoutEndBlanks(shown)) <= widthPixels) {
            out += piece;
        } else {
            for (qsizetype p = 0; p < piece.size();) {
                const qsizetype q = nextCluster(piece, p);
                if (p > 0 && !piece.at(p).isSpace() && !piece.at(p - 1).isSpace())
                    out += QChar(0x200B);
                out += piece.mid(p, q - p);
                p = q;
            }
        }
        start = end;
    }
    return out;
}

} // namespace printedlines
