/*
 * Rewrites one SQL text written in SQL Server forms (TOP, ISNULL, LEN, GETDATE, LEFT, SUBSTRING,
 * square-bracket names, N'...' literals, + between texts) into forms that SQLite or PostgreSQL
 * accept, and supplies small dialect-specific SQL pieces for the SqlDialect members. adaptSql
 * removes NUL characters and lexes the text into tokens whose texts, joined, give back the input.
 * An Adapter pairs the parentheses once and then renders the tokens again from left to right, each
 * paired group through a recursive call, so a TOP becomes a LIMIT at the end of its own query or
 * subquery. Texts for the other dialects are only checked for a second statement and passed on.
 */
#include "foundation/dbaccess/dialect.h"

#include "foundation/sqltext.h"

#include <QRegularExpression>
#include <sqlite3.h>
#include <QSet>
#include <algorithm>
#include <vector>

namespace dbaccess {
namespace {

// Token classes of lex. Space and Comment are skipped by the Adapter's look-ahead and look-behind,
// and Str holds a whole literal with its apostrophes, so a ';', '+' or '(' inside one is never
// taken for punctuation.
enum class Kind { Space, Comment, Str, QuotedName, Word, Number, Punct };

// A token keeps its exact source text, so writing every token unchanged reproduces the input.
struct Tok
{
    Kind kind;
    QString text;
};

// Besides letters and underscore, '@' and '#' begin a word, so @x or #t lexes as one word.
bool isWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#'); }
// Digits, '$' and combining marks may continue a word, so a name whose letters carry combining
// marks stays one token.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') || c == QLatin1Char('$') || c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining; }

// At each position the scan takes one token, and every branch leaves j past it, so the loop always
// advances and the tokens cover the input without gaps. An unterminated comment, literal or quoted
// name runs to the end of the text.
std::vector<Tok> lex(const QString &s)
{
    std::vector<Tok> out;
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        int j = i + 1;
        Kind kind = Kind::Punct;
        if (c.isSpace()) {
            while (j < n && s.at(j).isSpace())
                ++j;
            kind = Kind::Space;
        } else if (c == QLatin1Char('-') && j < n && s.at(j) == QLatin1Char('-')) {
            // A "--" comment stops before its newline, which then begins the next Space token.
            while (j < n && s.at(j) != QLatin1Char('\n'))
                ++j;
            kind = Kind::Comment;
        } else if (c == QLatin1Char('/') && j < n && s.at(j) == QLatin1Char('*')) {
            const int end = s.indexOf(QLatin1String("*/"), j + 1);
            j = end < 0 ? n : end + 2;
            kind = Kind::Comment;
        } else if (c == QLatin1Char('\'')) {
            // '' inside a literal is an escaped apostrophe
            while (j < n) {
                // A doubled apostrophe is skipped as one character of the text and the first
                // single one ends the literal, so 'it''s' is one Str token.
                if (s.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && s.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            kind = Kind::Str;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('[')) {
            // A double-quoted name ends at the next '"' and a bracketed one at the next ']'.
            const QChar close = c == QLatin1Char('"') ? QLatin1Char('"') : QLatin1Char(']');
            const int end = s.indexOf(close, j);
            j = end < 0 ? n : end + 1;
            kind = Kind::QuotedName;
        } else if (c.isDigit() || (c == QLatin1Char('.') && j < n && s.at(j).isDigit())) {
            while (j < n && (s.at(j).isDigit() || s.at(j) == QLatin1Char('.')))
                ++j;
            if (j < n && (s.at(j) == QLatin1Char('e') || s.at(j) == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (s.at(k) == QLatin1Char('+') || s.at(k) == QLatin1Char('-')))
                    ++k;
                if (k < n && s.at(k).isDigit()) {
                    j = k;
                    while (j < n && s.at(j).isDigit())
                        ++j;
                }
            }
            kind = Kind::Number;
        } else if (isWordStart(c)) {
            // The word is a maximal run of word characters, so "abc_1$" is one token.
            while (j < n && isWordChar(s.at(j)))
                ++j;
            kind = Kind::Word;
        } else {
            // Any other character is one Punct token, or two when it begins one of these pairs, so
            // "<>" and ">=" reach roundBeforeComparison whole.
            static const char *const two[] = {"<>", "<=", ">=", "!=", "||", "::", "!<", "!>"};
            for (const char *op : two) {
                if (j < n && c == QLatin1Char(op[0]) && s.at(j) == QLatin1Char(op[1])) {
                    ++j;
                    break;
                }
            }
        }
        out.push_back({kind, s.mid(i, j - i)});
        i = j;
    }
    return out;
}

// Lower-case names of functions whose result counts as a text: a '+' beside a call of one of them
// becomes '||' (through callIsText).
const QSet<QString> &textFunctions()
{
    static const QSet<QString> names = {
        QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("substring"), QStringLiteral("substr"),
        QStringLiteral("ltrim"), QStringLiteral("rtrim"), QStringLiteral("trim"), QStringLiteral("upper"),
        QStringLiteral("lower"), QStringLiteral("replace"), QStringLiteral("char"), QStringLiteral("nchar"),
        QStringLiteral("space"), QStringLiteral("replicate"), QStringLiteral("str"), QStringLiteral("reverse"),
        QStringLiteral("stuff"), QStringLiteral("concat")};
    return names;
}

// Holds the tokens of one SQL text and the partner index of each parenthesis; it never changes the
// tokens and builds the adapted text in render.
class Adapter
{
public:
    // One pass with a stack: each ')' pairs with the latest unpaired '('. A ')' with nothing open
    // and a '(' never closed keep -1, and the members that test m_match[k] > k then treat them as
    // plain punctuation.
    Adapter(const QString &sql, dbconn::Dialect dialect) : m_t(lex(sql)), m_d(dialect)
    {
        m_match.assign(m_t.size(), -1);
        std::vector<int> stack;
        for (int i = 0; i < int(m_t.size()); ++i) {
            if (isPunct(i, '(')) {
                stack.push_back(i);
            } else if (isPunct(i, ')') && !stack.empty()) {
                m_match[i] = stack.back();
                m_match[stack.back()] = i;
                stack.pop_back();
            }
        }
    }

    // A ';' followed by any significant token means a second statement, while a trailing ';'
    // followed only by blanks or comments is allowed. Example: "select 1; -- end" passes, "select
    // 1; select 2" does not.
    bool singleStatement() const
    {
        for (int i = 0; i < int(m_t.size()); ++i)
            if (isPunct(i, ';') && nextSig(i) >= 0)
                return false;
        return true;
    }

    // Rendered with whole set, so the limit of an outer TOP may be placed before a trailing ';'.
    QString run() { return render(0, int(m_t.size()), true); }

private:
    bool sqlite() const { return m_d == dbconn::Dialect::SQLite; }
    bool pg() const { return m_d == dbconn::Dialect::PostgreSQL; }

    // Matches one-character punctuation only, so '<' never matches the token "<="; an index out of
    // range, such as a -1 from nextSig, answers false.
    bool isPunct(int i, char c) const
    {
        return i >= 0 && i < int(m_t.size()) && m_t[i].kind == Kind::Punct && m_t[i].text.size() == 1
               && m_t[i].text.at(0) == QLatin1Char(c);
    }
    bool isWord(int i, const char *w) const
    {
        return i >= 0 && i < int(m_t.size()) && m_t[i].kind == Kind::Word
               && m_t[i].text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    QString lower(int i) const { return m_t[i].text.toLower(); }
    bool significant(int i) const { return m_t[i].kind != Kind::Space && m_t[i].kind != Kind::Comment; }
    // Index of the first token after i and before end (the whole text when end is negative) that
    // is neither blank nor comment; -1 when there is none.
    int nextSig(int i, int end = -1) const
    {
        if (end < 0)
            end = int(m_t.size());
        for (int k = i + 1; k < end; ++k)
            if (significant(k))
                return k;
        return -1;
    }
    int prevSig(int i) const
    {
        for (int k = i - 1; k >= 0; --k)
            if (significant(k))
                return k;
        return -1;
    }
    // Index of the call's '(' when word i is followed by one, else -1.
    int callParen(int i) const
    {
        // Blanks or comments may stand between a name and its '('; an unpaired '(' makes no call.
        const int k = nextSig(i);
        return isPunct(k, '(') && m_match[k] > k ? k : -1;
    }
    // The first top-level comma in (open, close), or -1.
    int topComma(int open, int close) const
    {
        // Paired groups inside the range are jumped over, so in "left(f(a,b),3)" the comma found
        // is the one before 3.
        for (int k = open + 1; k < close; ++k) {
            if (isPunct(k, '(') && m_match[k] > k)
                k = m_match[k];
            else if (isPunct(k, ','))
                return k;
        }
        return -1;
    }

    // Is the expression that starts at token i (significant) a text?
    bool startsText(int i) const
    {
        // An expression starts a text when it is a literal, an N directly before a literal, a call
        // callIsText accepts, or a group whose first expression starts one. Column names are never
        // known as texts, so "a + b" stays an addition.
        if (i < 0)
            return false;
        if (m_t[i].kind == Kind::Str)
            return true;
        if (m_t[i].kind == Kind::Word) {
            // The N must touch the literal, as in N'abc'; with a blank between, it is an ordinary
            // word.
            if ((lower(i) == QLatin1String("n")) && i + 1 < int(m_t.size()) && m_t[i + 1].kind == Kind::Str)
                return true;
            const int p = callParen(i);
            return p >= 0 && callIsText(i, p);
        }
        // A group such as ('a' + b) is judged by its first expression; an empty group yields -1
        // and so false.
        if (isPunct(i, '(') && m_match[i] > i)
            return startsText(nextSig(i, m_match[i]));
        return false;
    }
    // Is the call word(...) at word index w, '(' at p, a text?
    bool callIsText(int w, int p) const
    {
        const QString name = lower(w);
        if (textFunctions().contains(name))
            return true;
        const int close = m_match[p];
        // Text when any argument starts a text: start moves from the '(' to each top-level comma
        // in turn, so isnull(code, '') counts through its second argument.
        if (name == QLatin1String("isnull") || name == QLatin1String("coalesce")) {
            int start = p;
            while (start >= 0 && start < close) {
                if (startsText(nextSig(start, close)))
                    return true;
                const int c = topComma(start, close);
                if (c < 0)
                    break;
                start = c;
            }
            return false;
        }
        // Text when any word inside the parentheses, nested ones included, names a character type,
        // as in cast(n as varchar(10)).
        if (name == QLatin1String("cast") || name == QLatin1String("convert")) {
            for (int k = p + 1; k < close; ++k) {
                if (m_t[k].kind != Kind::Word)
                    continue;
                const QString t = lower(k);
                if (t == QLatin1String("varchar") || t == QLatin1String("nvarchar") || t == QLatin1String("char")
                    || t == QLatin1String("nchar") || t == QLatin1String("text") || t == QLatin1String("ntext"))
                    return true;
            }
        }
        return false;
    }
    // Is the expression that ends at token i (significant) a text?
    bool endsText(int i) const
    {
        if (i < 0)
            return false;
        if (m_t[i].kind == Kind::Str)
            return true;
        // After a ')', a group preceded by a name that is not a keyword is a call, judged by
        // callIsText; any other group is judged by its first expression. A ')' without a partner,
        // a name or a number does not end a text.
        if (isPunct(i, ')') && m_match[i] >= 0) {
            const int open = m_match[i];
            const int w = prevSig(open);
            if (w >= 0 && m_t[w].kind == Kind::Word && !isKeywordBeforeGroup(w))
                return callIsText(w, open);
            return startsText(nextSig(open, i));
        }
        return false;
    }
    // Words that may stand before a '(' without it being an argument list; any other word directly
    // before a '(' is taken as a function name.
    bool isKeywordBeforeGroup(int w) const
    {
        static const QSet<QString> kw = {QStringLiteral("in"), QStringLiteral("from"), QStringLiteral("join"),
                                         QStringLiteral("exists"), QStringLiteral("select"), QStringLiteral("where"),
                                         QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("not"),
                                         QStringLiteral("on"), QStringLiteral("as"), QStringLiteral("then"),
                                         QStringLiteral("else"), QStringLiteral("when"), QStringLiteral("by"),
                                         QStringLiteral("union"), QStringLiteral("all"), QStringLiteral("values"),
                                         QStringLiteral("set"), QStringLiteral("distinct"), QStringLiteral("case")};
        return kw.contains(lower(w));
    }

    // "all" counts only directly after "union", so UNION ALL is one operator here.
    bool isSetOperator(int i) const
    {
        return isWord(i, "union") || isWord(i, "except") || isWord(i, "intersect")
               || (isWord(i, "all") && isWord(prevSig(i), "union"));
    }
    // SQLite refuses parenthesised members of a UNION: drop the parentheses.
    bool unwrapUnionMember(int open) const
    {
        // SQLite only, and only for a group whose first significant token is select. Example:
        // "(select a from t) union (select a from u)" becomes "select a from t union select a from
        // u": the second group follows union, the first stands at the start and is followed by
        // union. A subquery after FROM or IN keeps its parentheses.
        const int close = m_match[open];
        if (!sqlite() || close < 0 || !isWord(nextSig(open, close), "select"))
            return false;
        const int before = prevSig(open);
        if (isSetOperator(before))
            return true;
        return isSetOperator(nextSig(close)) && (before < 0 || isPunct(before, '('));
    }

    // On SQLite, "(a+b-c)>=100.00": amounts are binary fractions there, so
    // the computed side is rounded to satang before it is compared.
    bool roundBeforeComparison(int open) const
    {
        // Needs a group that is neither a subquery nor an argument list, followed by a comparison
        // and then a number, optionally negative. Example: "where (a+b-c)>=100.00" becomes "where
        // round((a+b-c),2)>=100.00"; "(a+b) = x" and "(select ...) > 0" are left alone.
        const int close = m_match[open];
        if (!sqlite() || close < 0 || isWord(nextSig(open, close), "select"))
            return false;
        const int w = prevSig(open);
        if (w >= 0 && m_t[w].kind == Kind::Word && !isKeywordBeforeGroup(w))
            return false; // the argument list of a call
        const int op = nextSig(close);
        static const QSet<QString> ops = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("!="),
                                          QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("<="),
                                          QStringLiteral(">=")};
        if (op < 0 || m_t[op].kind != Kind::Punct || !ops.contains(m_t[op].text))
            return false;
        int n = nextSig(op);
        if (isPunct(n, '-'))
            n = nextSig(n);
        return n >= 0 && m_t[n].kind == Kind::Number;
    }

    // Trailing blanks are cut from literals on SQLite and PostgreSQL only; both count trailing
    // blanks when they compare texts, while SQL Server ignores them.
    QString literal(int i) const
    {
        const QString &t = m_t[i].text;
        if (m_d != dbconn::Dialect::SQLite && m_d != dbconn::Dialect::PostgreSQL)
            return t;
        if (t.size() < 3 || !t.endsWith(QLatin1String(" '")))
            return t;
        const int prev = prevSig(i);
        const int next = nextSig(i);
        // Kept after LIKE or ESCAPE, where a blank belongs to the pattern, and beside '+', where
        // the text is concatenated and its blanks become part of the result.
        if (isWord(prev, "like") || isWord(prev, "escape") || isPunct(prev, '+') || isPunct(next, '+'))
            return t;
        // Example: 'AB  ' has its closing apostrophe at index 5; end steps back over the two
        // blanks to 3, giving 'AB'.
        int end = t.size() - 1; // the closing apostrophe
        while (end > 1 && t.at(end - 1) == QLatin1Char(' '))
            --end;
        // A literal of blanks only, such as '  ', is kept as written rather than becoming ''.
        if (end == 1)
            return t; // blanks only: kept as written
        return t.left(end) + QLatin1Char('\'');
    }

    // Appends the ORDER BY list that starts after "by" at index i; returns the
    // index where the list ends.
    int orderByList(int i, int end, QString &out)
    {
        // Used on PostgreSQL only. Each item gets NULLS FIRST, or NULLS LAST when its last word is
        // desc, unless the item already says NULLS, which gives the NULL order of SQL Server
        // (NULLs lowest) instead of PostgreSQL's default (NULLs highest). The list ends at ';', at
        // the end of the range, or at one of these words.
        static const QSet<QString> stops = {QStringLiteral("limit"), QStringLiteral("offset"),
                                            QStringLiteral("fetch"), QStringLiteral("for"),
                                            QStringLiteral("union"), QStringLiteral("except"),
                                            QStringLiteral("intersect")};
        int k = i;
        int itemStart = i;
        // lastSig is the item's last significant token, where a paired group counts as its ')', so
        // the clause follows it and trailing blanks come after the clause. Example: "a desc, b"
        // becomes "a desc NULLS LAST, b NULLS FIRST".
        auto finishItem = [&](int itemEnd) {
            int lastSig = -1;
            bool hasNulls = false;
            for (int m = itemStart; m < itemEnd; ++m) {
                if (significant(m))
                    lastSig = m;
                if (isWord(m, "nulls"))
                    hasNulls = true;
                if (isPunct(m, '(') && m_match[m] > m && m_match[m] < itemEnd)
                    m = m_match[m], lastSig = m;
            }
            // An empty item, as in ",," or nothing after BY, is copied as it is.
            if (lastSig < 0) {
                out += render(itemStart, itemEnd);
                return;
            }
            out += render(itemStart, lastSig + 1);
            if (!hasNulls)
                out += isWord(lastSig, "desc") ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
            out += render(lastSig + 1, itemEnd);
        };
        for (; k < end; ++k) {
            // Commas inside a paired group, such as coalesce(a,b), belong to the call and do not
            // split items.
            if (isPunct(k, '(') && m_match[k] > k && m_match[k] < end) {
                k = m_match[k];
                continue;
            }
            if (isPunct(k, ';') || (m_t[k].kind == Kind::Word && stops.contains(lower(k))))
                break;
            if (isPunct(k, ',')) {
                finishItem(k);
                out += QLatin1Char(',');
                itemStart = k + 1;
            }
        }
        finishItem(k);
        // Returns the index of the stop token, which the caller renders next.
        return k;
    }

    // Renders tokens [from, to). Each paired group is rendered by a recursive call over its own
    // range, so a TOP found at this level belongs to this query or subquery, and its limit goes at
    // the end of this range's output.
    QString render(int from, int to, bool whole = false)
    {
        QString out;
        // Holds the count from "top n", which is appended after the last token of this range.
        QString limit; // from "top n", appended at the end of this query
        for (int i = from; i < to; ++i) {
            const Tok &t = m_t[i];
            switch (t.kind) {
            case Kind::Space:
            case Kind::Comment:
            case Kind::Number:
                out += t.text;
                break;
            case Kind::Str:
                out += literal(i);
                break;
            case Kind::QuotedName:
                if (pg() && t.text.startsWith(QLatin1Char('['))) {
                    const QString name = t.text.mid(1, t.text.size() - 2);
                    const auto tl = lex(name);
                    out += (tl.size() == 1 && tl.front().kind == Kind::Word) ? name
                                                                             : QLatin1Char('"') + name + QLatin1Char('"');
                } else {
                    out += t.text;
                }
                break;
            case Kind::Word: {
                const QString w = lower(i);
                // The N of N'text' is dropped and the literal is written alone on the next token.
                if (w == QLatin1String("n") && i + 1 < to && m_t[i + 1].kind == Kind::Str) {
                    break; // N'text': the text alone
                }
                const int p = callParen(i);
                // Calls are rewritten only when their group closes inside this range. The name,
                // any blanks before its '(' and the parentheses are replaced, and the arguments
                // are rendered recursively so nested forms are adapted too.
                if (p >= 0 && m_match[p] < to) {
                    const int close = m_match[p];
                    // isnull(a,b) becomes coalesce(a,b) with the same arguments.
                    if (w == QLatin1String("isnull")) {
                        out += QStringLiteral("coalesce(") + render(p + 1, close) + QLatin1Char(')');
                        i = close;
                        break;
                    }
                    if (w == QLatin1String("sum") && sqlite()) {
                        // SQLite adds amounts as binary fractions: round the total to satang
                        out += QStringLiteral("round(sum(") + render(p + 1, close) + QStringLiteral("),2)");
                        i = close;
                        break;
                    }
                    if (w == QLatin1String("substring")) {
                        out += QStringLiteral("substr(") + render(p + 1, close) + QLatin1Char(')');
                        i = close;
                        break;
                    }
                    // left(a, n) becomes substr(a,1,n); a LEFT without a top-level comma is
                    // written unchanged.
                    if (w == QLatin1String("left")) {
                        const int comma = topComma(p, close);
                        if (comma > 0) {
                            out += QStringLiteral("substr(") + render(p + 1, comma) + QStringLiteral(",1,")
                                   + render(comma + 1, close) + QLatin1Char(')');
                            i = close;
                            break;
                        }
                    }
                    // len(a) becomes length(rtrim(a)), so trailing blanks are not counted, as SQL
                    // Server's LEN does not count them.
                    if (w == QLatin1String("len")) {
                        out += QStringLiteral("length(rtrim(") + render(p + 1, close) + QStringLiteral("))");
                        i = close;
                        break;
                    }
                    // Only getdate() with nothing inside is replaced: on SQLite by the local
                    // date-time text, on PostgreSQL by localtimestamp.
                    if (w == QLatin1String("getdate") && nextSig(p, close) < 0) {
                        out += sqlite() ? QStringLiteral("datetime('now','localtime')")
                                        : QStringLiteral("localtimestamp");
                        i = close;
                        break;
                    }
                }
                // TOP counts only directly after SELECT, SELECT DISTINCT or SELECT ALL, and only
                // with a number, bare or in parentheses. Example: "select top (10) a from t order
                // by a" becomes "select a from t order by a limit 10". Any other TOP is written
                // unchanged.
                if (w == QLatin1String("top")) {
                    const int before = prevSig(i);
                    const bool afterSelect = isWord(before, "select")
                                             || ((isWord(before, "distinct") || isWord(before, "all"))
                                                 && isWord(prevSig(before), "select"));
                    int n = nextSig(i, to);
                    int last = n;
                    if (isPunct(n, '(') && m_match[n] > n) {
                        last = m_match[n];
                        n = nextSig(n, last);
                    }
                    if (afterSelect && n >= 0 && m_t[n].kind == Kind::Number) {
                        limit = m_t[n].text;
                        i = last;
                        // drop the blanks after "top n" as well
                        while (i + 1 < to && m_t[i + 1].kind == Kind::Space)
                            ++i;
                        break;
                    }
                }
                // "order", any blanks and "by" are copied as written and the list goes through
                // orderByList; i is set one before the stop token, so the loop continues with that
                // token.
                if (pg() && w == QLatin1String("order") && isWord(nextSig(i, to), "by")) {
                    const int by = nextSig(i, to);
                    for (int k = i; k <= by; ++k)
                        out += m_t[k].text;
                    i = orderByList(by + 1, to, out) - 1;
                    break;
                }
                // PostgreSQL's LIKE matches case-sensitively and ILIKE does not, so every LIKE,
                // NOT LIKE included, becomes ILIKE.
                if (pg() && w == QLatin1String("like")) {
                    out += QStringLiteral("ilike");
                    break;
                }
                out += t.text;
                break;
            }
            case Kind::Punct:
                // A paired group inside the range is rendered recursively, then unwrapped, rounded
                // or kept in its parentheses; an unpaired '(' falls through and is written as it
                // is.
                if (isPunct(i, '(') && m_match[i] > i && m_match[i] < to) {
                    const int close = m_match[i];
                    if (unwrapUnionMember(i))
                        out += render(i + 1, close);
                    else if (roundBeforeComparison(i))
                        out += QStringLiteral("round((") + render(i + 1, close) + QStringLiteral("),2)");
                    else
                        out += QLatin1Char('(') + render(i + 1, close) + QLatin1Char(')');
                    i = close;
                } else if (isPunct(i, '+') && (endsText(prevSig(i)) || startsText(nextSig(i)))) {
                    // A '+' becomes '||' when the expression before it ends in a text or the one
                    // after it starts with one. Example: "code + '-' + name" becomes "code || '-'
                    // || name": the first '+' because of what follows it, the second because of
                    // the literal before it.
                    out += QStringLiteral("||");
                } else {
                    out += t.text;
                }
                break;
            }
        }
        // Trailing blanks, and on the whole text any trailing ';', stay after the limit: "select
        // top 3 a from t;" becomes "select a from t limit 3;".
        if (!limit.isEmpty()) {
            int tail = out.size();
            while (tail > 0 && (out.at(tail - 1).isSpace() || (whole && out.at(tail - 1) == QLatin1Char(';'))))
                --tail;
            out.insert(tail, QStringLiteral(" limit ") + limit);
        }
        return out;
    }

    std::vector<Tok> m_t;
    dbconn::Dialect m_d;
    // Partner index of each paired parenthesis, -1 for every other token.
    std::vector<int> m_match;
};

} // namespace

// On a second statement it answers an empty string and puts the reason in *error when error is
// given; on success *error is cleared. SQL Server and other ODBC texts are returned as written,
// less their NUL characters.
QString adaptSql(const QString &sql, dbconn::Dialect dialect, QString *error)
{
    QString text = sql;
    // NUL characters are removed before lexing for every dialect, so they reach neither the check
    // nor the output.
    text.remove(QChar(0));
    Adapter a(text, dialect);
    if (!a.singleStatement()) {
        if (error)
            *error = QStringLiteral("more than one statement in one SQL text is refused");
        return QString();
    }
    if (error)
        error->clear();
    if (dialect != dbconn::Dialect::SQLite && dialect != dbconn::Dialect::PostgreSQL)
        return text;
    return a.run();
}

// PostgreSQL appends " for update" at the end of the select. SQL Server gets the hint after the
// first FROM name: "select a from mis.Doc where k=1" becomes "select a from mis.Doc WITH (UPDLOCK,
// ROWLOCK) where k=1". SQLite and other ODBC return the select unchanged.
QString lockedSelect(const QString &select, dbconn::Dialect dialect)
{
    switch (dialect) {
    case dbconn::Dialect::PostgreSQL:
        return select + QStringLiteral(" for update");
    case dbconn::Dialect::SqlServer: {
        // Only bare names of letters, digits and underscores match, with an optional schema part;
        // if the FROM is followed by a bracketed or quoted name, the text stays unchanged.
        static const QRegularExpression from(QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?)"),
                                             QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = from.match(select);
        if (!m.hasMatch())
            return select;
        QString out = select;
        out.insert(m.capturedEnd(1), QStringLiteral(" WITH (UPDLOCK, ROWLOCK)"));
        return out;
    }
    default:
        return select;
    }
}

// True for PostgreSQL, and for SQLite only when it is reached directly rather than through ODBC
// and the library loaded at run time reports a version number of at least 3035000; false for SQL
// Server and other ODBC.
bool updateReturnsRows(dbconn::Dialect dialect, bool throughOdbc)
{
    return dialect == dbconn::Dialect::PostgreSQL
        || (dialect == dbconn::Dialect::SQLite && !throughOdbc && sqlite3_libversion_number() >= 3035000);
}

// The typed code in upper case, for every dialect alike.
QString typedCode(const QString &typed) { return typed.toUpper(); }

// Outside SQLite this is a plain sum(expr), which is NULL for no rows; SQLite's total() answers
// 0.0 there instead.
QString SqlDialect::satangSum(const QString &expr) const
{
    if (m_dialect != dbconn::Dialect::SQLite)
        return QStringLiteral("sum(") + expr + QLatin1Char(')');
    // A CASE over the total t: when t lies within ±100000000000, is not in [-0.005, 0.0] and t*100
    // is within 0.001 of a whole number, it answers round(t*100)/100, else round(t,2). Example:
    // 0.30000000000000004 times 100 is within 0.001 of 30, so 0.3. A zero total takes the
    // round(t,2) branch.
    const QString t = QStringLiteral("total(") + expr + QLatin1Char(')');
    return QStringLiteral("case when ") + t + QStringLiteral(" between -100000000000.0 and 100000000000.0 and ") + t
        + QStringLiteral(" not between -0.005 and 0.0 and ") + t + QStringLiteral("*100-round(") + t
        + QStringLiteral("*100) between -0.001 and 0.001 then round(") + t + QStringLiteral("*100)/100 else round(") + t
        + QStringLiteral(",2) end");
}

// A prefix made only of the digits 0 to 9 uses starts_with on PostgreSQL; an empty prefix, any
// other character or another dialect gives "column like" the prefix with a trailing '%'. Example:
// "12" gives starts_with(col, ...), while "A1" gives col like on "A1%".
QString SqlDialect::beginsWith(const QString &column, const QString &prefix) const
{
    const bool digits = !prefix.isEmpty()
        && std::all_of(prefix.cbegin(), prefix.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (digits && m_dialect == dbconn::Dialect::PostgreSQL)
        return QStringLiteral("starts_with(%1,").arg(column) + QZ_SQLSTRING(prefix) + QLatin1Char(')');
    return column + QStringLiteral(" like ") + QZ_SQLSTRING(prefix + QLatin1Char('%'));
}

// On SQLite the blank-led " collate binary" is appended to a grouped expression, so texts are
// compared byte by byte; the other dialects get nothing.
QString SqlDialect::groupedAsWritten() const
{
    return m_dialect == dbconn::Dialect::SQLite ? QStringLiteral(" collate binary") : QString();
}

// True for PostgreSQL alone.
bool SqlDialect::sumsManyGroupsOnClient() const
{
    return m_dialect == dbconn::Dialect::PostgreSQL;
}

// Each question answers one column n: on SQLite the number of tables in the attached mis schema
// named savemark in any case, on PostgreSQL and SQL Server 1 only when mis.SaveMark allows both
// INSERT and SELECT. Other ODBC gets an empty text.
QString SqlDialect::markTableQuestion() const
{
    switch (m_dialect) {
    case dbconn::Dialect::SQLite:
        return QStringLiteral("select count(*) as n from mis.sqlite_master where type = 'table' and lower(name) = 'savemark'");
    case dbconn::Dialect::PostgreSQL:
        return QStringLiteral("select case when to_regclass('mis.savemark') is null then 0"
                              " when has_table_privilege('mis.savemark', 'INSERT')"
                              " and has_table_privilege('mis.savemark', 'SELECT') then 1 else 0 end as n");
    case dbconn::Dialect::SqlServer:
        return QStringLiteral("select case when HAS_PERMS_BY_NAME('mis.SaveMark', 'OBJECT', 'INSERT') = 1"
                              " and HAS_PERMS_BY_NAME('mis.SaveMark', 'OBJECT', 'SELECT') = 1 then 1 else 0 end as n");
    case dbconn::Dialect::OtherOdbc:
        break;
    }
    return QString();
}

// Deletes the marks whose Made lies more than one day back, in each dialect's own date arithmetic;
// other ODBC gets an empty text.
QString SqlDialect::oldMarksRemoval() const
{
    switch (m_dialect) {
    case dbconn::Dialect::SQLite:
        return QStringLiteral("delete from mis.SaveMark where Made < datetime('now', '-1 day')");
    case dbconn::Dialect::PostgreSQL:
        return QStringLiteral("delete from mis.SaveMark where Made < current_timestamp - interval '1 day'");
    case dbconn::Dialect::SqlServer:
        return QStringLiteral("delete from mis.SaveMark where Made < dateadd(day, -1, current_timestamp)");
    case dbconn::Dialect::OtherOdbc:
        break;
    }
    return QString();
}

} // namespace dbaccess
