#include "foundation/dbaccess/richtext.h"

#include "foundation/cp874.h"

#include <QSet>
#include <QVector>
#include <array>

namespace dbaccess {

namespace {

// Windows-874 byte -> character, for the \'xx escapes.
const std::array<QChar, 256> &cp874Table()
{
    // Built once on first use: bytes below 0x80 map to themselves, the rest go through fromCp874
    // one byte at a time, and a byte that does not decode to exactly one character gives U+FFFD.
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> t{};
        for (int b = 0; b < 256; ++b) {
            if (b < 0x80) {
                t[size_t(b)] = QChar(b);
                continue;
            }
            const QString one = fromCp874(QByteArray(1, char(b)));
            t[size_t(b)] = one.size() == 1 ? one.at(0) : QChar(QChar::ReplacementCharacter);
        }
        return t;
    }();
    return table;
}

// Groups that hold no text of the document.
const QSet<QString> &skippedDestinations()
{
    // A word in this set marks the current State as skipped, so everything up to that group's
    // closing brace is dropped; nested groups inherit the mark.
    static const QSet<QString> words = {
        QStringLiteral("fonttbl"),     QStringLiteral("colortbl"),          QStringLiteral("stylesheet"),
        QStringLiteral("info"),        QStringLiteral("pict"),              QStringLiteral("shppict"),
        QStringLiteral("nonshppict"),  QStringLiteral("object"),            QStringLiteral("objdata"),
        QStringLiteral("objclass"),    QStringLiteral("header"),            QStringLiteral("headerl"),
        QStringLiteral("headerr"),     QStringLiteral("headerf"),           QStringLiteral("footer"),
        QStringLiteral("footerl"),     QStringLiteral("footerr"),           QStringLiteral("footerf"),
        QStringLiteral("footnote"),    QStringLiteral("fldinst"),           QStringLiteral("listtable"),
        QStringLiteral("listoverridetable"), QStringLiteral("rsidtbl"),     QStringLiteral("generator"),
        QStringLiteral("xmlnstbl"),    QStringLiteral("themedata"),         QStringLiteral("colorschememapping"),
        QStringLiteral("datastore"),   QStringLiteral("latentstyles"),      QStringLiteral("filetbl"),
        QStringLiteral("revtbl"),      QStringLiteral("pgdsctbl"),          QStringLiteral("userprops"),
        QStringLiteral("docvar"),      QStringLiteral("template"),          QStringLiteral("annotation"),
        QStringLiteral("atnid"),       QStringLiteral("atnauthor"),         QStringLiteral("xe"),
        QStringLiteral("tc"),          QStringLiteral("txe"),               QStringLiteral("bkmkstart"),
        QStringLiteral("bkmkend"),     QStringLiteral("pn"),                QStringLiteral("pntext"),
        QStringLiteral("listtext"),
    };
    return words;
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

class RichTextReader
{
public:
    // start: the position of the document's "{".
    RichTextReader(const QString &text, qsizetype start)
        : m_in(text)
        , m_i(start)
    {
    }

    // Braces push and restore State, a backslash hands over to control(), raw line breaks of the
    // RTF text are dropped, and every other character goes through put.
    QString read()
    {
        const qsizetype n = m_in.size();
        while (m_i < n) {
            const QChar c = m_in.at(m_i);
            if (c == u'{') {
                m_stack.push_back(m_state);
                m_pendingSkip = 0;
                ++m_i;
            } else if (c == u'}') {
                // A stray "}" with nothing pushed keeps the current state instead of failing.
                if (!m_stack.isEmpty()) {
                    m_state = m_stack.back();
                    m_stack.pop_back();
                }
                m_pendingSkip = 0;
                ++m_i;
            } else if (c == u'\\') {
                control();
            } else if (c == u'\r' || c == u'\n') {
                ++m_i;
            } else {
                put(c);
                ++m_i;
            }
        }
        // Trailing paragraph marks are dropped: "{\rtf1 one\par}" gives "one", not "one\n".
        while (m_out.endsWith(u'\n'))
            m_out.chop(1);
        return m_out;
    }

private:
    struct State
    {
        bool skip = false; // a group that holds no text of the document
        int uc = 1;        // characters of the fallback after \uN
    };

    // One character of the document (or of a fallback that is skipped).
    void put(QChar c)
    {
        if (m_state.skip)
            return;
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        m_out.append(c);
    }

    // A control word or symbol that stands in the fallback of \uN counts as
    // one skipped character; true when it was skipped so.
    bool skippedAsFallback()
    {
        if (m_state.skip || m_pendingSkip == 0)
            return false;
        --m_pendingSkip;
        return true;
    }

    void control()
    {
        const qsizetype n = m_in.size();
        // A backslash as the last character ends the reading.
        if (m_i + 1 >= n) {
            m_i = n;
            return;
        }
        const QChar d = m_in.at(m_i + 1);
        if (isAsciiLetter(d)) {
            word();
            return;
        }
        m_i += 2;
        switch (d.unicode()) {
        case u'\'': {
            // Both characters must be hex digits: "\'a1" gives table entry 10 * 16 + 1 = 161.
            const int hi = m_i < n ? hexDigit(m_in.at(m_i)) : -1;
            const int lo = m_i + 1 < n ? hexDigit(m_in.at(m_i + 1)) : -1;
            if (hi < 0 || lo < 0) {
                // When only the first digit is good it is consumed, and the bad character is read
                // again by the main loop.
                m_i += hi < 0 ? 0 : 1; // a broken escape gives nothing
                return;
            }
            m_i += 2;
            put(cp874Table()[size_t(hi * 16 + lo)]);
            return;
        }
        case u'*':
            // Marks the rest of this group as skipped: the "{\*\word ...}" form.
            m_state.skip = true;
            return;
        case u'\\':
        case u'{':
        case u'}':
            put(d);
            return;
        case u'~':
            put(QChar(0x00A0));
            return;
        case u'_':
            put(QLatin1Char('-'));
            return;
        case u'\n':
        case u'\r':
            // "\" before a line break of the RTF text is a paragraph mark.
            if (!skippedAsFallback())
                put(QLatin1Char('\n'));
            return;
        default:
            // \- (hyphenation point), \| and \: give nothing.
            skippedAsFallback();
            return;
        }
    }

    void word()
    {
        const qsizetype n = m_in.size();
        // The name is the run of ASCII letters after the backslash; "\fs24 x" gives name fs and
        // parameter 24, and the space is consumed so x is the next text.
        qsizetype j = m_i + 1;
        while (j < n && isAsciiLetter(m_in.at(j)))
            ++j;
        const QString name = m_in.mid(m_i + 1, j - m_i - 1);
        bool hasParam = false;
        bool negative = false;
        qint64 param = 0;
        // A "-" counts only when a digit follows it; otherwise the word has no parameter.
        if (j < n && m_in.at(j) == u'-' && j + 1 < n && isDigit(m_in.at(j + 1))) {
            negative = true;
            ++j;
        }
        while (j < n && isDigit(m_in.at(j))) {
            hasParam = true;
            // Digits past this bound are consumed but no longer added, so a long run cannot
            // overflow the 64-bit value.
            if (param < 10000000000LL)
                param = param * 10 + (m_in.at(j).unicode() - u'0');
            ++j;
        }
        if (negative)
            param = -param;
        if (j < n && m_in.at(j) == u' ')
            ++j; // the delimiter belongs to the word
        m_i = j;

        // Tested before the skip test so that binary data inside a skipped group is still jumped
        // over; its characters would otherwise be read as braces or backslashes. The count is in
        // characters of the QString and stops at the end of the text.
        if (name == QLatin1String("bin")) {
            // Raw bytes follow; they are never text.
            if (hasParam && param > 0)
                m_i = qMin<qint64>(n, m_i + param);
            return;
        }
        if (skippedDestinations().contains(name)) {
            m_state.skip = true;
            return;
        }
        if (m_state.skip)
            return;
        if (name == QLatin1String("uc")) {
            m_state.uc = hasParam && param >= 0 ? int(qMin<qint64>(param, 16)) : 1;
            return;
        }
        if (name == QLatin1String("u")) {
            if (skippedAsFallback())
                return;
            if (hasParam) {
                const qint64 unit = param < 0 ? param + 65536 : param;
                if (unit >= 0 && unit <= 0xFFFF)
                    m_out.append(QChar(char16_t(unit)));
            }
            m_pendingSkip = m_state.uc;
            return;
        }
        if (skippedAsFallback())
            return;
        static const QSet<QString> lineBreaks = {QStringLiteral("par"), QStringLiteral("line"),
                                                 QStringLiteral("page"), QStringLiteral("sect"),
                                                 QStringLiteral("row")};
        // These write to m_out directly, reached only after the skip and fallback tests above.
        if (lineBreaks.contains(name)) {
            m_out.append(QLatin1Char('\n'));
            return;
        }
        if (name == QLatin1String("tab") || name == QLatin1String("cell")) {
            m_out.append(QLatin1Char('\t'));
            return;
        }
        struct Symbol
        {
            const char *word;
            char16_t character;
        };
        static const Symbol symbols[] = {
            {"emdash", 0x2014},    {"endash", 0x2013},    {"bullet", 0x2022},  {"lquote", 0x2018},
            {"rquote", 0x2019},    {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},
            {"enspace", 0x2002},   {"qmspace", 0x2005},
        };
        for (const Symbol &s : symbols) {
            if (name == QLatin1String(s.word)) {
                m_out.append(QChar(s.character));
                return;
            }
        }
        // Every other word sets a format and gives no text.
    }

    const QString &m_in;
    qsizetype m_i = 0;
    QString m_out;
    State m_state;
    QVector<State> m_stack;
    int m_pendingSkip = 0;
};

// The position of "{\rtf" after leading blanks and line breaks; -1 when the
// text does not begin so.
qsizetype richTextStart(const QString &text)
{
    // Only spaces, tabs, CR and LF are passed over; any other first character makes the text
    // plain.
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t' || text.at(i) == u'\r' || text.at(i) == u'\n'))
        ++i;
    return QStringView(text).mid(i).startsWith(QLatin1String("{\\rtf")) ? i : -1;
}

} // namespace

bool isRichText(const QString &text)
{
    return richTextStart(text) >= 0;
}

QString richTextToPlain(const QString &text)
{
    const qsizetype start = richTextStart(text);
    // Plain text comes back unchanged, leading blanks included.
    if (start < 0)
        return text;
    return RichTextReader(text, start).read();
}

QString detailText(const Value &stored)
{
    if (!stored.isValid() || stored.isNull())
        return QString();
    // A byte value is decoded as Windows-874 first, then handled like any stored text.
    if (stored.typeId() == QMetaType::QByteArray)
        return richTextToPlain(fromCp874(stored.toByteArray()));
    return richTextToPlain(stored.toString());
}

} // namespace dbaccess
