#include "foundation/cp874.h"

#include <algorithm>
#include <cerrno>
#include <vector>
#include <iconv.h>

namespace {

// Runs iconv over the whole input. At a sequence the target cannot hold (or
// the source does not define) it writes `replacement` and skips `skip(in)`
// bytes of the input.
template<typename Skip>
QByteArray convert(const char *to, const char *from, const QByteArray &input,
                   const QByteArray &replacement, Skip skip)
{
    QByteArray out;
    if (input.isEmpty())
        return out;
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return out;
    out.reserve(input.size() * 3);
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = size_t(input.size());
    char buffer[4096];
    while (inLeft > 0) {
        char *dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, qsizetype(dst - buffer));
        if (rc != size_t(-1) || errno == E2BIG)
            continue;
        // EILSEQ, or EINVAL for a sequence cut off at the end.
        const size_t n = std::min(inLeft, std::max<size_t>(1, skip(in, inLeft)));
        out.append(replacement);
        in += n;
        inLeft -= n;
    }
    iconv_close(cd);
    return out;
}

// Length of the UTF-8 sequence that starts with this byte.
size_t utf8Length(const char *p, size_t)
{
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0xF0)
        return 4;
    if (c >= 0xE0)
        return 3;
    if (c >= 0xC0)
        return 2;
    return 1;
}

} // namespace

bool isCp874Character(char32_t c)
{
    if (c < 0x80)
        return true;
    // The characters of the bytes 0x80 to 0xFF as the converter reads them,
    // so that its table is the only one; an undefined byte reads as U+FFFD,
    // which the code page does not hold.
    static const std::vector<char32_t> upper = [] {
        QByteArray bytes;
        for (int b = 0x80; b <= 0xff; ++b)
            bytes += char(b);
        std::vector<char32_t> held;
        for (const QChar ch : fromCp874(bytes))
            if (ch != QChar::ReplacementCharacter)
                held.push_back(ch.unicode());
        std::sort(held.begin(), held.end());
        return held;
    }();
    return std::binary_search(upper.begin(), upper.end(), c);
}

QByteArray toCp874(const QString &text)
{
    return convert("CP874", "UTF-8", text.toUtf8(), QByteArray("?"), utf8Length);
}

QString fromCp874(const QByteArray &bytes)
{
    const QByteArray utf8 = convert("UTF-8", "CP874", bytes, QString(QChar::ReplacementCharacter).toUtf8(),
                                    [](const char *, size_t) { return size_t(1); });
    return QString::fromUtf8(utf8);
}
