#include "foundation/cp874.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>
#include <iconv.h>

namespace {

// Runs iconv over the whole input. At a sequence the target cannot hold (or
// the source does not define) it writes `replacement` and skips `skip(in)`
// bytes of the input. Nothing when iconv knows one of the encodings not
// (an empty input is not looked at).
template<typename Skip>
std::optional<QByteArray> convert(const char *to, const char *from, std::string_view input,
                                  const QByteArray &replacement, Skip skip)
{
    if (input.empty())
        return QByteArray();
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return std::nullopt;
    QByteArray out;
    out.reserve(qsizetype(input.size()) * 3);
    char *in = const_cast<char *>(input.data());
    size_t inLeft = input.size();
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
    const QByteArray utf8 = text.toUtf8();
    return convert("CP874", "UTF-8", std::string_view(utf8.constData(), size_t(utf8.size())), QByteArray("?"),
                   utf8Length)
        .value_or(QByteArray());
}

QString fromCp874(const QByteArray &bytes)
{
    return QString::fromUtf8(utf8FromEncoding("CP874", std::string_view(bytes.constData(), size_t(bytes.size())))
                                 .value_or(QByteArray()));
}

std::optional<QByteArray> utf8FromEncoding(const char *encoding, std::string_view bytes, bool *undefined)
{
    return convert("UTF-8", encoding, bytes, QString(QChar::ReplacementCharacter).toUtf8(), [=](const char *, size_t) {
        if (undefined)
            *undefined = true;
        return size_t(1);
    });
}
