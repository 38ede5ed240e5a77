#include "foundation/xmlchars.h"

namespace {

// The text with each character that `allowed` refuses replaced by
// `replacement`, or left out where it is 0. A surrogate pair is taken as the
// one character it stands for; a lone half is no character and never allowed.
template <typename Allowed>
QString withCharacters(QStringView text, char16_t replacement, Allowed allowed)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            const char16_t low = text[++i].unicode();
            if (allowed(QChar::surrogateToUcs4(c, low))) {
                out += QChar(c);
                out += QChar(low);
            } else if (replacement) {
                out += QChar(replacement);
            }
        } else if (!QChar::isSurrogate(c) && allowed(c)) {
            out += QChar(c);
        } else if (replacement) {
            out += QChar(replacement);
        }
    }
    return out;
}

} // namespace

QString withXmlCharacters(QStringView text, char16_t replacement, bool keepControls)
{
    return withCharacters(text, replacement, [keepControls](char32_t c) {
        return isXmlCharacter(c) || (keepControls && c < 0x20);
    });
}

QString withHtmlCharacters(QStringView text)
{
    return withCharacters(text, 0, isHtmlCharacter);
}
